#include "platform/socket_system.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace quorin::platform {

namespace {

bool Retryable(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINTR; }

class PosixSocket final : public Socket {
public:
    explicit PosixSocket(int fd) : fd_(fd) {}
    PosixSocket(const PosixSocket&) = delete;
    PosixSocket& operator=(const PosixSocket&) = delete;
    ~PosixSocket() override { close(fd_); }

    SocketWait Wait(bool forWriting, uint32_t timeoutMs) override {
        pollfd waiting{fd_, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
        const int ready = poll(&waiting, 1, static_cast<int>(timeoutMs));
        if (ready > 0) return {SocketWait::Outcome::kReady, 0};
        // A signal cut the wait short: the caller counts its own deadline and waits again.
        if (ready == 0 || errno == EINTR) return {SocketWait::Outcome::kTimedOut, 0};
        return {SocketWait::Outcome::kFailed, static_cast<uint32_t>(errno)};
    }

    uint32_t ConnectOutcome() override {
        int failure = 0;
        socklen_t length = sizeof(failure);
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &length) < 0) {
            return static_cast<uint32_t>(errno);
        }
        return static_cast<uint32_t>(failure);
    }

    // MSG_NOSIGNAL: a peer that has gone must not raise SIGPIPE in the host's process.
    SocketIo Send(std::span<const uint8_t> bytes) override {
        const ssize_t count = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count > 0) return {SocketIo::Outcome::kDone, static_cast<size_t>(count), 0};
        if (count == 0 || Retryable(errno)) return {SocketIo::Outcome::kWouldBlock, 0, 0};
        return {SocketIo::Outcome::kFailed, 0, static_cast<uint32_t>(errno)};
    }

    SocketIo Receive(std::span<uint8_t> buffer) override {
        const ssize_t count = recv(fd_, buffer.data(), buffer.size(), 0);
        if (count > 0) return {SocketIo::Outcome::kDone, static_cast<size_t>(count), 0};
        if (count == 0) return {SocketIo::Outcome::kClosed, 0, 0};
        if (Retryable(errno)) return {SocketIo::Outcome::kWouldBlock, 0, 0};
        return {SocketIo::Outcome::kFailed, 0, static_cast<uint32_t>(errno)};
    }

private:
    int fd_;
};

class PosixSocketSystem final : public SocketSystem {
public:
    std::variant<std::unique_ptr<Socket>, uint32_t> StartConnect(
        const NetworkPortAddress& address) override {
        const int family = address.isIpv6 ? AF_INET6 : AF_INET;
        const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) return static_cast<uint32_t>(errno);
        std::unique_ptr<Socket> opened = std::make_unique<PosixSocket>(fd);
        // Each frame goes out at once rather than waiting to be joined with the next.
        const int noDelay = 1;
        if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay)) < 0) {
            return static_cast<uint32_t>(errno);
        }
        sockaddr_storage peer{};
        socklen_t length = 0;
        if (address.isIpv6) {
            auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&peer);
            ipv6->sin6_family = AF_INET6;
            ipv6->sin6_port = htons(address.port);
            std::memcpy(&ipv6->sin6_addr, address.bytes.data(), 16);
            length = sizeof(sockaddr_in6);
        } else {
            auto* ipv4 = reinterpret_cast<sockaddr_in*>(&peer);
            ipv4->sin_family = AF_INET;
            ipv4->sin_port = htons(address.port);
            std::memcpy(&ipv4->sin_addr, address.bytes.data(), 4);
            length = sizeof(sockaddr_in);
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), length) < 0 &&
            errno != EINPROGRESS && errno != EINTR) {
            return static_cast<uint32_t>(errno);
        }
        return opened;
    }

    uint32_t TimedOutCode() const override { return ETIMEDOUT; }
};

}  // namespace

SocketSystem& SystemSockets() {
    static PosixSocketSystem sockets;
    return sockets;
}

}  // namespace quorin::platform

/*
 * Opens TCP connections on non-blocking sockets and reports each outcome as a value, with errno as
 * the code of a failure. StartConnect only begins a connection: the caller waits until the socket
 * is writable, then asks ConnectOutcome how it ended. Send and Receive do not wait; after
 * kWouldBlock, Wait sleeps until the descriptor is ready or the time is up.
 */
#include "platform/socket_system.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/socket_peer_address.h"

namespace quorin::platform {

namespace {

// EINTR belongs here because an interrupted call has moved no bytes, so repeating it loses and
// doubles nothing.
bool Retryable(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINTR; }

bool SetOption(int fd, int level, int name, int value) {
    return setsockopt(fd, level, name, &value, sizeof(value)) == 0;
}

class PosixSocket final : public Socket {
public:
    // Takes over the descriptor, which the destructor closes; a copy would close the same number
    // twice.
    explicit PosixSocket(int fd) : fd_(fd) {}
    PosixSocket(const PosixSocket&) = delete;
    PosixSocket& operator=(const PosixSocket&) = delete;
    ~PosixSocket() override { close(fd_); }

    SocketWait Wait(bool forWriting, uint32_t timeoutMs) override {
        pollfd waiting{fd_, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
        const int ready = poll(&waiting, 1, static_cast<int>(timeoutMs));
        // An error or hang-up also counts as ready, so the next call may still fail.
        if (ready > 0) return {SocketWait::Outcome::kReady, 0};
        // A signal cut the wait short: the caller counts its own deadline and waits again.
        if (ready == 0 || errno == EINTR) return {SocketWait::Outcome::kTimedOut, 0};
        return {SocketWait::Outcome::kFailed, static_cast<uint32_t>(errno)};
    }

    uint32_t ConnectOutcome() override {
        int failure = 0;
        socklen_t length = sizeof(failure);
        // Reading SO_ERROR clears it, so a failure shows its code once. 0 also comes back while
        // the connection is still pending, hence the wait before.
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &length) < 0) {
            return static_cast<uint32_t>(errno);
        }
        return static_cast<uint32_t>(failure);
    }

    // MSG_NOSIGNAL: a peer that has gone must not raise SIGPIPE in the host's process.
    SocketIo Send(std::span<const uint8_t> bytes) override {
        const ssize_t count = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // The kernel may take only part: of 1000 bytes it may accept 600, and the caller sends the
        // other 400.
        if (count > 0) return {SocketIo::Outcome::kDone, static_cast<size_t>(count), 0};
        if (count == 0 || Retryable(errno)) return {SocketIo::Outcome::kWouldBlock, 0, 0};
        return {SocketIo::Outcome::kFailed, 0, static_cast<uint32_t>(errno)};
    }

    SocketIo Receive(std::span<uint8_t> buffer) override {
        const ssize_t count = recv(fd_, buffer.data(), buffer.size(), 0);
        if (count > 0) return {SocketIo::Outcome::kDone, static_cast<size_t>(count), 0};
        // The peer has ended its side of the stream.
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
        const SocketAddress& address) override {
        const int family = address.isIpv6 ? AF_INET6 : AF_INET;
        const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) return static_cast<uint32_t>(errno);
        // Owned from here on, so the early returns below close the descriptor, after errno has
        // been copied into the result.
        std::unique_ptr<Socket> opened = std::make_unique<PosixSocket>(fd);
        // Each frame goes out at once rather than waiting to be joined with the next.
        if (!SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1) ||
            !SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1) ||
            !SetOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleMs / 1000) ||
            !SetOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalMs / 1000) ||
            !SetOption(fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes)) {
            return static_cast<uint32_t>(errno);
        }
        sockaddr_storage peer{};
        const auto length = static_cast<socklen_t>(FillPeerAddress(address, peer));
        // With either code the connection goes on in the background, and its result comes through
        // ConnectOutcome.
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

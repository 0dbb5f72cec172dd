#include "platform/socket_system.h"

// Winsock's own header before any that would bring in the old one.
#include <winsock2.h>
#include <ws2tcpip.h>
// After Winsock's headers, which it needs.
#include <mstcpip.h>

#include <algorithm>
#include <climits>
#include <mutex>

#include "platform/socket_peer_address.h"

namespace quorin::platform {

namespace {

// Winsock is started the first time a network port is opened, on the host's calling thread and
// never from DllMain; once, whichever threads open ports at the same time, but tried again by the
// next open after a failure, which may have been passing. It is not stopped: the library stays
// loaded until the process ends (it pins itself).
int StartWinsock() {
    static std::mutex starting;
    static bool started = false;
    const std::lock_guard<std::mutex> lock(starting);
    if (started) return 0;
    WSADATA data;
    const int result = WSAStartup(MAKEWORD(2, 2), &data);
    started = result == 0;
    return result;
}

// Call this straight after the failing call, since a later Winsock call may overwrite the code.
uint32_t LastSocketError() { return static_cast<uint32_t>(WSAGetLastError()); }

// A socket no child process inherits: a child the host starts while a printer is open would
// otherwise keep the connection alive after Close, and a server that takes one client at a time
// would refuse the next Open. Windows 7 before its first service pack lacks the flag; the handle
// is then made uninheritable after the fact.
SOCKET NewPrivateSocket(int family) {
    constexpr DWORD kFlags = WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT;
    SOCKET socket = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, kFlags);
    if (socket != INVALID_SOCKET || WSAGetLastError() != WSAEINVAL) return socket;
    socket = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (socket == INVALID_SOCKET) return socket;
    if (!SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0)) {
        const DWORD code = GetLastError();
        closesocket(socket);
        WSASetLastError(static_cast<int>(code));
        return INVALID_SOCKET;
    }
    return socket;
}

bool SetOption(SOCKET socket, int level, int name, DWORD value) {
    return setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof(value)) !=
           SOCKET_ERROR;
}

// Windows sets idle time and interval in one call and sends its own fixed number of probes.
bool SetKeepAlive(SOCKET socket) {
    tcp_keepalive keepAlive{};
    keepAlive.onoff = 1;
    keepAlive.keepalivetime = kKeepAliveIdleMs;
    keepAlive.keepaliveinterval = kKeepAliveIntervalMs;
    DWORD returned = 0;
    return WSAIoctl(socket, SIO_KEEPALIVE_VALS, &keepAlive, sizeof(keepAlive), nullptr, 0,
                    &returned, nullptr, nullptr) != SOCKET_ERROR;
}

class Win32Socket final : public Socket {
public:
    explicit Win32Socket(SOCKET socket) : socket_(socket) {}
    Win32Socket(const Win32Socket&) = delete;
    Win32Socket& operator=(const Win32Socket&) = delete;
    ~Win32Socket() override { closesocket(socket_); }

    // A failed connect shows in the exception set, not the write set.
    SocketWait Wait(bool forWriting, uint32_t timeoutMs) override {
        fd_set ready;
        fd_set failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(socket_, &ready);
        FD_SET(socket_, &failed);
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
        timeval timeout{static_cast<long>(timeoutMs / 1000),
                        static_cast<long>(timeoutMs % 1000) * 1000};
        // Winsock ignores the first argument. The exception set is passed only when waiting to
        // write.
        const int count = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr,
                                 forWriting ? &failed : nullptr, &timeout);
        if (count == SOCKET_ERROR) return {SocketWait::Outcome::kFailed, LastSocketError()};
        if (count == 0) return {SocketWait::Outcome::kTimedOut, 0};
        // A refused connection also ends up here as kReady, so readiness alone doesn't prove that
        // a connect succeeded.
        return {SocketWait::Outcome::kReady, 0};
    }

    uint32_t ConnectOutcome() override {
        int failure = 0;
        int length = sizeof(failure);
        if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &length) ==
            SOCKET_ERROR) {
            return LastSocketError();
        }
        // Zero means no error is pending on the socket.
        return static_cast<uint32_t>(failure);
    }

    SocketIo Send(std::span<const uint8_t> bytes) override {
        // The length is capped to fit Winsock's int, and send may take fewer bytes still, so the
        // caller must go by the returned count and send the rest.
        const int length = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
        const int count = send(socket_, reinterpret_cast<const char*>(bytes.data()), length, 0);
        if (count > 0) return {SocketIo::Outcome::kDone, static_cast<size_t>(count), 0};
        if (count == 0) return {SocketIo::Outcome::kWouldBlock, 0, 0};
        const uint32_t code = LastSocketError();
        if (code == WSAEWOULDBLOCK) return {SocketIo::Outcome::kWouldBlock, 0, 0};
        return {SocketIo::Outcome::kFailed, 0, code};
    }

    SocketIo Receive(std::span<uint8_t> buffer) override {
        const int length = static_cast<int>(std::min<size_t>(buffer.size(), INT_MAX));
        const int count = recv(socket_, reinterpret_cast<char*>(buffer.data()), length, 0);
        if (count > 0) return {SocketIo::Outcome::kDone, static_cast<size_t>(count), 0};
        // For a non-empty buffer, zero bytes means the peer has ended its side in an orderly way.
        if (count == 0) return {SocketIo::Outcome::kClosed, 0, 0};
        const uint32_t code = LastSocketError();
        if (code == WSAEWOULDBLOCK) return {SocketIo::Outcome::kWouldBlock, 0, 0};
        return {SocketIo::Outcome::kFailed, 0, code};
    }

private:
    SOCKET socket_;
};

class Win32SocketSystem final : public SocketSystem {
public:
    std::variant<std::unique_ptr<Socket>, uint32_t> StartConnect(
        const SocketAddress& address) override {
        if (const int failure = StartWinsock(); failure != 0) {
            return static_cast<uint32_t>(failure);
        }
        const int family = address.isIpv6 ? AF_INET6 : AF_INET;
        const SOCKET socket = NewPrivateSocket(family);
        if (socket == INVALID_SOCKET) return LastSocketError();
        std::unique_ptr<Socket> opened = std::make_unique<Win32Socket>(socket);
        u_long nonBlocking = 1;
        if (ioctlsocket(socket, FIONBIO, &nonBlocking) == SOCKET_ERROR) return LastSocketError();
        // An IPv6 socket takes IPv4-mapped addresses ([::ffff:a.b.c.d]) only when told to, where
        // Linux takes them by default.
        if (address.isIpv6 && !SetOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, 0)) {
            return LastSocketError();
        }
        // Each frame goes out at once rather than waiting to be joined with the next.
        if (!SetOption(socket, IPPROTO_TCP, TCP_NODELAY, TRUE) || !SetKeepAlive(socket)) {
            return LastSocketError();
        }
        sockaddr_storage peer{};
        const auto length = static_cast<int>(FillPeerAddress(address, peer));
        if (connect(socket, reinterpret_cast<const sockaddr*>(&peer), length) == SOCKET_ERROR) {
            const uint32_t code = LastSocketError();
            if (code != WSAEWOULDBLOCK) return code;
        }
        return opened;
    }

    // Lets callers report an expired wait as a system error, since Wait itself gives code 0 for
    // it.
    uint32_t TimedOutCode() const override { return WSAETIMEDOUT; }
};

}  // namespace

SocketSystem& SystemSockets() {
    static Win32SocketSystem sockets;
    return sockets;
}

}  // namespace quorin::platform

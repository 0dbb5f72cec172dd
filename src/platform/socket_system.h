#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>

namespace quorin::platform {

// A numeric IPv4 or IPv6 address and a TCP port, as connect() takes them.
struct SocketAddress {
    bool isIpv6 = false;
    // Network byte order; an IPv4 address fills the first four bytes.
    std::array<uint8_t, 16> bytes{};
    uint16_t port = 0;
};

// What one non-blocking call on a socket came to.
struct SocketIo {
    enum class Outcome {
        kDone,        // `count` bytes moved (never 0)
        kWouldBlock,  // nothing can move now
        kClosed,      // the peer ended the stream (a receive only)
        kFailed,      // the system refused; `code` is its own
    };
    Outcome outcome = Outcome::kDone;
    size_t count = 0;
    uint32_t code = 0;
};

// What waiting on a socket came to.
struct SocketWait {
    enum class Outcome { kReady, kTimedOut, kFailed };
    Outcome outcome = Outcome::kReady;
    uint32_t code = 0;
};

// A connection idle this long is probed, every kKeepAliveIntervalMs, and found dead when
// kKeepAliveProbes probes in a row go unanswered: a server that went without a word (switched
// off, a firewall's idle limit) is noticed within a minute of the last byte. Windows sends ten
// probes whatever it is told, so the interval is chosen to make the same time on both systems.
inline constexpr uint32_t kKeepAliveIdleMs = 30000;
inline constexpr uint32_t kKeepAliveIntervalMs = 3000;
inline constexpr uint32_t kKeepAliveProbes = 10;

// One TCP connection with TCP_NODELAY and keep-alive, its calls never blocking, inherited by no
// child process; destroying it closes it.
class Socket {
public:
    virtual ~Socket() = default;

    // Waits up to `timeoutMs` until the socket can be read (data, the peer's end or an error
    // waits), or, with `forWriting`, written (which is also when a connect has completed or
    // failed).
    virtual SocketWait Wait(bool forWriting, uint32_t timeoutMs) = 0;
    // Once Wait for writing says ready after a connect: 0 when connected, else the system's
    // code of the failure.
    virtual uint32_t ConnectOutcome() = 0;
    virtual SocketIo Send(std::span<const uint8_t> bytes) = 0;
    virtual SocketIo Receive(std::span<uint8_t> buffer) = 0;
};

// The system calls of the network line, behind which tests put a scripted server.
class SocketSystem {
public:
    virtual ~SocketSystem() = default;

    // A new socket whose connect to `address` has started (or, on loopback, already ended), or
    // the system's code when even that failed.
    virtual std::variant<std::unique_ptr<Socket>, uint32_t> StartConnect(
        const SocketAddress& address) = 0;
    // The system's own code for a connect or a write that ran out of time.
    virtual uint32_t TimedOutCode() const = 0;
};

// The operating system's sockets (Winsock is started on first use).
SocketSystem& SystemSockets();

}  // namespace quorin::platform

// The system's sockets on this machine's loopback addresses: what a refused connect, a server
// that ends or breaks the connection and a server that accepts and says nothing do to the port
// and to the driver's methods.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "addin/add_in.h"
#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "line/line_opener.h"
#include "platform/socket_system.h"
#include "support/host_fixture.h"
#include "support/pty_host.h"

namespace quorin::testing {
namespace {

// A TCP socket of the test's on a loopback address, bound to a port the system picked;
// listening when asked. Closed with the test.
class LoopbackSocket {
public:
    LoopbackSocket(bool ipv6, bool listening) : ipv6_(ipv6) {
        fd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (ipv6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
            in4->sin_family = AF_INET;
            in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        }
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) < 0 ||
            (listening && listen(fd_, 4) < 0) ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
            return;
        }
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    ~LoopbackSocket() {
        for (const int accepted : accepted_) close(accepted);
        if (fd_ >= 0) close(fd_);
    }

    bool ready() const { return port_ != 0; }
    uint16_t Port() const { return port_; }
    // "rfc2217://127.0.0.1:PORT" and the like.
    std::u16string Url(std::u16string_view scheme) const {
        return std::u16string(scheme) + u"://" + Endpoint();
    }
    std::u16string Endpoint() const {
        return (ipv6_ ? u"[::1]:" : u"127.0.0.1:") + FormatUnsignedDecimal(port_);
    }

    // The connection waiting in the backlog.
    int Accept() {
        const int accepted = accept(fd_, nullptr, nullptr);
        if (accepted >= 0) accepted_.push_back(accepted);
        return accepted;
    }

    // An abortive close of an accepted connection: its peer gets a reset, not an end of stream.
    void Reset(int accepted) {
        const linger abort{1, 0};
        setsockopt(accepted, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        close(accepted);
        std::erase(accepted_, accepted);
    }

private:
    bool ipv6_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::vector<int> accepted_;
};

DriverError FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DriverError& error) {
        return error;
    }
    ADD_FAILURE() << "the call succeeded where it should have failed";
    return DriverError(u"", 0);
}

bool HasIpv6Loopback() {
    LoopbackSocket probe(true, false);
    return probe.ready();
}

TEST(LoopbackSockets, ARefusedConnectNamesTheServerAndErrno) {
    for (const bool ipv6 : {false, true}) {
        if (ipv6 && !HasIpv6Loopback()) continue;
        std::u16string url;
        std::u16string endpoint;
        {
            // Bound and never listening: nothing accepts on this port.
            LoopbackSocket closed(ipv6, false);
            ASSERT_TRUE(closed.ready());
            url = closed.Url(u"rfc2217");
            endpoint = closed.Endpoint();
            const DriverError error =
                FailureOf([&] { line::SystemLinkServices().OpenLine(url, 9600); });
            EXPECT_EQ(Utf8(error.message()),
                      Utf8(u"Не удалось подключиться к " + endpoint + u" (Linux " +
                           FormatUnsignedDecimal(ECONNREFUSED) + u")"));
        }
    }
}

TEST(LoopbackSockets, AServerThatEndsOrBreaksTheConnectionFailsTheReadAtOnce) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        LoopbackSocket server(false, true);
        ASSERT_TRUE(server.ready());
        const auto port = line::SystemLinkServices().OpenLine(server.Url(u"socket"), 9600);
        const int accepted = server.Accept();
        ASSERT_GE(accepted, 0);
        EXPECT_FALSE(port->IsBroken());
        if (reset) {
            server.Reset(accepted);
        } else {
            ASSERT_EQ(send(accepted, "ok", 2, 0), 2);
            shutdown(accepted, SHUT_RDWR);
        }
        // The look before a call finds the end without waiting and leaves the bytes to the reads.
        EXPECT_TRUE(port->IsBroken());
        uint8_t byte = 0;
        if (!reset) {
            ASSERT_TRUE(port->ReadByte(byte));
            ASSERT_TRUE(port->ReadByte(byte));
        }
        // Every later read fails the same way, none of them waiting.
        for (int read = 0; read < 3; ++read) {
            const DriverError error = FailureOf([&] { port->ReadByte(byte); });
            const std::u16string expected =
                reset ? u"Связь с " + server.Endpoint() + u" прервана (Linux " +
                            FormatUnsignedDecimal(ECONNRESET) + u")"
                      : u"Сервер " + server.Endpoint() + u" закрыл соединение";
            EXPECT_EQ(Utf8(error.message()), Utf8(expected));
        }
    }
}

// The kernel's table of connections shows each socket's pending timer: keep-alive ("2") due
// about 30 s after the connection went idle.
TEST(LoopbackSockets, AnIdleConnectionIsProbedByKeepAliveAfterThirtySeconds) {
    LoopbackSocket server(false, true);
    ASSERT_TRUE(server.ready());
    const auto port = line::SystemLinkServices().OpenLine(server.Url(u"socket"), 9600);
    ASSERT_GE(server.Accept(), 0);
    const std::string peer = ":" + [&] {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "%04X", static_cast<unsigned>(server.Port()));
        return std::string(hex);
    }();
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    std::string timer;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues >> timer;
        if (remote.ends_with(peer) && state == "01") break;
        timer.clear();
    }
    ASSERT_FALSE(timer.empty()) << "the driver's connection is not in /proc/net/tcp";
    ASSERT_EQ(timer.substr(0, 3), "02:") << timer;
    const double dueSeconds = static_cast<double>(std::stoul(timer.substr(3), nullptr, 16)) /
                              static_cast<double>(sysconf(_SC_CLK_TCK));
    EXPECT_GT(dueSeconds, 25.0);
    EXPECT_LE(dueSeconds, platform::kKeepAliveIdleMs / 1000.0);
}

// What the host sees of a server that accepts and never says a word: a raw server is a printer
// that is silent; an RFC 2217 one is a server that does not do COM port control.
TEST(LoopbackSockets, AServerThatAcceptsAndNeverAnswersFailsWithinItsLimits) {
    LoopbackSocket server(false, true);
    ASSERT_TRUE(server.ready());
    AddIn component(&line::SystemLinkServices());
    HostCalls host(component);
    const struct {
        std::u16string scheme;
        std::u16string message;
    } cases[] = {
        {u"socket", u"ЗОРМ не подтвердил команду 002=. Проверьте ленту перед повторной печатью"},
        {u"rfc2217", u"Сервер " + server.Endpoint() + u" не отвечает"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.scheme));
        std::vector<tVariant> setting{StringVariant(u"ComPort", host.texts),
                                      StringVariant(server.Url(c.scheme), host.texts)};
        ASSERT_TRUE(host.Call(u"SetParameter", setting)) << Utf8(host.LastErrorMessage());
        std::vector<tVariant> open{EmptyVariant()};
        EXPECT_FALSE(host.Call(u"Open", open));
        EXPECT_EQ(Utf8(host.LastErrorMessage()), Utf8(c.message));
    }
}

}  // namespace
}  // namespace quorin::testing

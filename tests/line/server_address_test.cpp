// The forms of a serial server's address that ComPort takes, and what each stands for.

#include "line/server_address.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/host_fixture.h"

namespace quorin::testing {
namespace {

using line::ServerScheme;

// Each row is parsed and then turned back into a port name, so the table fixes both directions:
// what a spelling means and the form in which it is kept.
TEST(ServerAddress, NumericAddressesAreTakenInEitherSchemeAndAnyLetterCase) {
    const struct {
        std::u16string text;
        ServerScheme scheme;
        bool isIpv6;
        // The address is in network order. IPv4 fills the first four bytes and the rest stay zero;
        // IPv6 takes two bytes a group, so 1:2:3:4:5:6:7:: gives 0, 1, 0, 2 and so on up to 0, 7,
        // then 0, 0 for the group that the double colon stands for.
        std::array<uint8_t, 16> bytes;
        // The rows reach both ends of the range, 1 and 65535. Leading zeros are accepted within
        // five digits, so 00080 is port 80.
        uint16_t port;
        // The scheme is stored in lower case and the port without leading zeros, but the address
        // keeps its spelling: [FD00:0:0:0:0:0:0:5] is neither shortened nor lowered, though its
        // bytes equal those of [fd00::5].
        std::u16string stored;
    } cases[] = {
        {u"rfc2217://127.0.0.1:2217",
         ServerScheme::kRfc2217,
         false,
         {127, 0, 0, 1},
         2217,
         u"rfc2217://127.0.0.1:2217"},
        {u"RFC2217://192.168.10.20:4001",
         ServerScheme::kRfc2217,
         false,
         {192, 168, 10, 20},
         4001,
         u"rfc2217://192.168.10.20:4001"},
        {u"Socket://10.0.0.255:1",
         ServerScheme::kRawSocket,
         false,
         {10, 0, 0, 255},
         1,
         u"socket://10.0.0.255:1"},
        {u"socket://0.0.0.0:65535",
         ServerScheme::kRawSocket,
         false,
         {},
         65535,
         u"socket://0.0.0.0:65535"},
        {u"socket://127.0.0.1:00080",
         ServerScheme::kRawSocket,
         false,
         {127, 0, 0, 1},
         80,
         u"socket://127.0.0.1:80"},
        {u"rfc2217://[::1]:2217",
         ServerScheme::kRfc2217,
         true,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         2217,
         u"rfc2217://[::1]:2217"},
        {u"rfc2217://[fd00::5]:7000",
         ServerScheme::kRfc2217,
         true,
         {0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
         7000,
         u"rfc2217://[fd00::5]:7000"},
        {u"SOCKET://[FD00:0:0:0:0:0:0:5]:7000",
         ServerScheme::kRawSocket,
         true,
         {0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
         7000,
         u"socket://[FD00:0:0:0:0:0:0:5]:7000"},
        {u"socket://[::ffff:192.0.2.7]:23",
         ServerScheme::kRawSocket,
         true,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 7},
         23,
         u"socket://[::ffff:192.0.2.7]:23"},
        {u"socket://[1:2:3:4:5:6:7::]:23",
         ServerScheme::kRawSocket,
         true,
         {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0},
         23,
         u"socket://[1:2:3:4:5:6:7::]:23"},
        {u"socket://[::]:23", ServerScheme::kRawSocket, true, {}, 23, u"socket://[::]:23"},
        // The longest name a server can have: no shorter bound may refuse it.
        {u"RFC2217://[0000:0000:0000:0000:0000:FFFF:255.255.255.255]:02217",
         ServerScheme::kRfc2217,
         true,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 255, 255, 255, 255},
         2217,
         u"rfc2217://[0000:0000:0000:0000:0000:FFFF:255.255.255.255]:2217"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since all rows share the same checks.
        SCOPED_TRACE(Utf8(c.text));
        const auto address = line::ParseServerAddress(c.text);
        // This must be an ASSERT: the lines below dereference the optional, which is undefined
        // when it is empty. A row that fails here ends the test, so later rows are not tried.
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->scheme, c.scheme);
        EXPECT_EQ(address->socket.isIpv6, c.isIpv6);
        EXPECT_EQ(address->socket.bytes, c.bytes);
        EXPECT_EQ(address->socket.port, c.port);
        // Both sides are converted to UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(Utf8(line::ServerPortName(*address)), Utf8(c.stored));
    }
}

// The endpoint leaves out the scheme, keeps the brackets that separate an IPv6 address from its
// port, and shows the port as a plain number, so 02217 reads 2217.
TEST(ServerAddress, EndpointNamesTheServerAsMessagesQuoteIt) {
    EXPECT_EQ(Utf8(line::ParseServerAddress(u"rfc2217://[::1]:02217")->endpoint), "[::1]:2217");
    EXPECT_EQ(Utf8(line::ParseServerAddress(u"SOCKET://10.1.2.3:4001")->endpoint), "10.1.2.3:4001");
}

// Host names, other schemes and every malformed address are not network ports.
TEST(ServerAddress, AnythingElseIsNoNetworkPort) {
    // Many rows sit just past a limit that the accepted addresses keep: port 65536 is one above
    // the 16-bit maximum, 000001 has one digit too many, and 1:2:3:4:5:6:7:8:: already has eight
    // groups, leaving the double colon nothing to stand for. Digits outside ASCII are refused as
    // well.
    const std::u16string refused[] = {
        u"COM7",
        u"rfc2217://printer.local:2217",  // a host name: no bounded lookup
        u"rfc2217://localhost:2217",
        u"telnet://127.0.0.1:23",
        u"tcp://127.0.0.1:23",
        u"rfc2217:/127.0.0.1:2217",
        u"rfc2217//127.0.0.1:2217",
        u"rfc2217://127.0.0.1",
        u"rfc2217://127.0.0.1:",
        u"rfc2217://127.0.0.1:0",
        u"rfc2217://127.0.0.1:65536",
        u"rfc2217://127.0.0.1:000001",  // six digits
        u"rfc2217://127.0.0.1:+80",
        u"rfc2217://127.0.0.1:80 ",
        u"rfc2217:// 127.0.0.1:80",
        u"rfc2217://127.0.0.1:８０",
        u"rfc2217://127.0.0:80",
        u"rfc2217://127.0.0.1.5:80",
        u"rfc2217://127.0.0.256:80",
        u"rfc2217://127.0.0.01:80",  // leading zero: octal on some systems
        u"rfc2217://127..0.1:80",
        u"rfc2217://:80",
        u"rfc2217://::1:80",  // IPv6 without brackets
        u"rfc2217://[::1:80",
        u"rfc2217://[]:80",
        u"rfc2217://[1::2::3]:80",
        u"rfc2217://[1:2:3:4:5:6:7:8:9]:80",
        u"rfc2217://[1:2:3:4:5:6:7]:80",
        u"rfc2217://[1:2:3:4:5:6:7:8::]:80",
        u"rfc2217://[12345::1]:80",
        u"rfc2217://[fe80::1%eth0]:80",  // a zone names an interface of this machine
        u"rfc2217://[::g]:80",
        u"rfc2217://[::1.2.3]:80",
        u"rfc2217://[1.2.3.4::]:80",
        u"rfc2217://user@127.0.0.1:80",
        u"rfc2217://127.0.0.1:80/",
        u"",
        u"://127.0.0.1:80",
    };
    for (const std::u16string& text : refused) {
        // A refusal is an empty optional, not an exception. EXPECT lets the loop go on, so one run
        // reports every address wrongly accepted, each with its text.
        EXPECT_FALSE(line::ParseServerAddress(text).has_value()) << Utf8(text);
    }
}

}  // namespace
}  // namespace quorin::testing

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/socket_system.h"

namespace quorin::line {

// How the far end of a network port carries the printer's line: a serial server speaking Telnet
// with the COM port control option (rfc2217://), which lets the driver set the far line itself, or
// a plain TCP stream of the line's bytes (socket://), whose line the server keeps as configured.
enum class ServerScheme { kRfc2217, kRawSocket };

// A serial server's address as ComPort names it: a numeric IPv4 or IPv6 address and a TCP port.
// Host names are not taken: looking one up has no bounded wait on every system.
struct ServerAddress {
    ServerScheme scheme = ServerScheme::kRfc2217;
    platform::SocketAddress socket;
    // "ADDRESS:PORT" as messages name the server: the address as written ("[fd00::5]" keeps its
    // brackets), the port without leading zeros.
    std::u16string endpoint;
};

// The address a ComPort text names, its scheme in any letter case; nothing when the text is not
// of the form SCHEME://ADDRESS:PORT with an IPv4 address in dotted decimal (no leading zeros) or
// an IPv6 address in brackets (no zone), and PORT 1 to 65535 in at most five digits.
std::optional<ServerAddress> ParseServerAddress(std::u16string_view text);

// The form ComPort stores: the scheme in small letters, then "://" and the endpoint.
std::u16string ServerPortName(const ServerAddress& address);

}  // namespace quorin::line

/*
 * Turns the text of a serial server's URL into a scheme, address bytes and a port, and builds the
 * URL text again from the result. Parsing takes the scheme first, then the port after the last
 * colon, then the host as bracketed IPv6 or dotted IPv4; host names are not looked up. Text that
 * breaks a rule at any step yields no address, and whatever was filled in by then is dropped.
 */
#include "line/server_address.h"

#include <vector>

#include "common/ascii_text.h"
#include "common/decimal_text.h"

namespace quorin::line {

namespace {

constexpr std::u16string_view kRfc2217Scheme = u"rfc2217";
constexpr std::u16string_view kRawSocketScheme = u"socket";
constexpr std::u16string_view kSchemeSeparator = u"://";
constexpr size_t kMaximumPortDigits = 5;
constexpr uint32_t kHighestPort = 65535;
constexpr size_t kIpv6Groups = 8;
// The longest address in brackets: six groups of four digits and an IPv4 address at the end.
constexpr size_t kLongestBracketedIpv6 = 1 + 6 * 5 + 15 + 1;
// Longer text names no server, and is refused before any more of it is read: a host may hand
// over a value of any length.
constexpr size_t kLongestServerPortName = kRfc2217Scheme.size() + kSchemeSeparator.size() +
                                          kLongestBracketedIpv6 + 1 + kMaximumPortDigits;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::optional<uint8_t> HexValue(char16_t c) {
    if (IsDigit(c)) return static_cast<uint8_t>(c - u'0');
    const char16_t lower = AsciiLowercase(c);
    if (lower >= u'a' && lower <= u'f') return static_cast<uint8_t>(lower - u'a' + 10);
    return std::nullopt;
}

// Splits at every `separator`, empty parts included.
std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator) {
    // There is always at least one part: empty text gives one empty part, and "1..2" gives "1", ""
    // and "2", so callers can refuse a doubled or trailing separator by its empty part.
    std::vector<std::u16string_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::u16string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Four decimal parts 0..255; a part with a leading zero is refused, since some systems read it
// as octal and would reach another address than the one written.
bool ParseIpv4(std::u16string_view text, uint8_t* bytes) {
    const std::vector<std::u16string_view> parts = Split(text, u'.');
    if (parts.size() != 4) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::u16string_view part = parts[i];
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == u'0')) return false;
        const std::optional<uint32_t> value = ParseDecimalDigits(part);
        if (!value || *value > 255) return false;
        // Bytes are stored as the parts pass, so a false return can leave the first ones
        // overwritten; callers must drop the array then.
        bytes[i] = static_cast<uint8_t>(*value);
    }
    return true;
}

// Groups of one to four hex digits, at most one "::" standing for one or more zero groups, and
// optionally a dotted IPv4 address in place of the last two groups.
bool ParseIpv6(std::u16string_view text, std::array<uint8_t, 16>& bytes) {
    std::vector<uint16_t> head;
    std::vector<uint16_t> tail;
    bool compressed = false;
    const size_t gap = text.find(u"::");
    std::u16string_view before = text;
    std::u16string_view after;
    if (gap != std::u16string_view::npos) {
        compressed = true;
        before = text.substr(0, gap);
        after = text.substr(gap + 2);
        // A second "::" would leave open how many zero groups each one stands for. In ":::" the
        // rest is ":", which passes here but fails below on its empty pieces.
        if (after.find(u"::") != std::u16string_view::npos) return false;
    }
    uint8_t embedded[4] = {};
    bool hasEmbedded = false;
    const auto parseGroups = [&](std::u16string_view part, std::vector<uint16_t>& groups,
                                 bool mayEndInIpv4) {
        // An empty side is fine next to "::", as in "::1"; wholly empty text gets through here too
        // and is refused by the group count.
        if (part.empty()) return true;
        const std::vector<std::u16string_view> pieces = Split(part, u':');
        for (size_t i = 0; i < pieces.size(); ++i) {
            const std::u16string_view piece = pieces[i];
            if (mayEndInIpv4 && i + 1 == pieces.size() && piece.find(u'.') != piece.npos) {
                if (!ParseIpv4(piece, embedded)) return false;
                hasEmbedded = true;
                continue;
            }
            // Four digits at most also keep the 16-bit group from losing its high bits in the
            // shift below.
            if (piece.empty() || piece.size() > 4) return false;
            uint16_t group = 0;
            for (const char16_t c : piece) {
                const std::optional<uint8_t> digit = HexValue(c);
                if (!digit) return false;
                group = static_cast<uint16_t>(group << 4 | *digit);
            }
            groups.push_back(group);
        }
        return true;
    };
    if (!parseGroups(before, head, !compressed) || !parseGroups(after, tail, compressed)) {
        return false;
    }
    const size_t written = head.size() + tail.size() + (hasEmbedded ? 2 : 0);
    // The "::" must stand for at least one group, so seven written groups are the most beside it;
    // without it there must be exactly eight, an embedded IPv4 address counting as two.
    if (compressed ? written >= kIpv6Groups : written != kIpv6Groups) return false;
    std::vector<uint16_t> groups = head;
    groups.resize(kIpv6Groups - tail.size() - (hasEmbedded ? 2 : 0), 0);
    groups.insert(groups.end(), tail.begin(), tail.end());
    for (size_t i = 0; i < groups.size(); ++i) {
        // High byte first, as addresses travel on the network: 0xfe80 becomes 0xfe, 0x80.
        bytes[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(groups[i] & 0xFF);
    }
    if (hasEmbedded) {
        for (size_t i = 0; i < 4; ++i) bytes[12 + i] = embedded[i];
    }
    return true;
}

std::optional<uint16_t> ParsePort(std::u16string_view digits) {
    if (digits.empty() || digits.size() > kMaximumPortDigits) return std::nullopt;
    const std::optional<uint32_t> value = ParseDecimalDigits(digits);
    // Five digits can still spell up to 99999, hence the upper check; port 0 cannot be connected
    // to.
    if (!value || *value == 0 || *value > kHighestPort) return std::nullopt;
    return static_cast<uint16_t>(*value);
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::u16string_view text) {
    // The limit comes to 7 + 3 + 47 + 1 + 5 = 63 characters.
    if (text.size() > kLongestServerPortName) return std::nullopt;
    const size_t separator = text.find(kSchemeSeparator);
    if (separator == std::u16string_view::npos) return std::nullopt;
    const std::u16string_view scheme = text.substr(0, separator);
    ServerAddress address;
    if (EqualsIgnoringAsciiCase(scheme, kRfc2217Scheme)) {
        address.scheme = ServerScheme::kRfc2217;
    } else if (EqualsIgnoringAsciiCase(scheme, kRawSocketScheme)) {
        address.scheme = ServerScheme::kRawSocket;
    } else {
        return std::nullopt;
    }
    const std::u16string_view rest = text.substr(separator + kSchemeSeparator.size());
    // The last colon is the one before the port, since an IPv6 host has colons of its own:
    // "[::1]:4001" splits into "[::1]" and "4001".
    const size_t colon = rest.rfind(u':');
    if (colon == std::u16string_view::npos) return std::nullopt;
    const std::u16string_view host = rest.substr(0, colon);
    const std::optional<uint16_t> port = ParsePort(rest.substr(colon + 1));
    if (!port) return std::nullopt;
    // The size is tested first because front() and back() need a non-empty host; an empty one goes
    // on to ParseIpv4, which refuses it for having one part instead of four.
    if (host.size() >= 2 && host.front() == u'[' && host.back() == u']') {
        address.socket.isIpv6 = true;
        if (!ParseIpv6(host.substr(1, host.size() - 2), address.socket.bytes)) return std::nullopt;
    } else if (!ParseIpv4(host, address.socket.bytes.data())) {
        return std::nullopt;
    }
    address.socket.port = *port;
    // The host stays as written, brackets and letter case included, while the port is formatted
    // anew from its number.
    address.endpoint = std::u16string(host) + u":" + FormatUnsignedDecimal(*port);
    return address;
}

// Relies on the endpoint that ParseServerAddress filled in and does not read the socket address.
// The scheme comes out in lower case however it was typed.
std::u16string ServerPortName(const ServerAddress& address) {
    std::u16string name(address.scheme == ServerScheme::kRfc2217 ? kRfc2217Scheme
                                                                 : kRawSocketScheme);
    return name + std::u16string(kSchemeSeparator) + address.endpoint;
}

}  // namespace quorin::line

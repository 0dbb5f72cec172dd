#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorin::journal {

// What a record tells; its first word after the component.
namespace kind {
constexpr std::string_view kCall = "call";  // NAME ARGUMENT... as the host passed them
constexpr std::string_view kReturn =
    "return";                               // NAME ok RESULT [OUT...] | NAME failed CODE "MESSAGE"
constexpr std::string_view kOpen = "open";  // "COMPORT" SPEED
constexpr std::string_view kOpenFailed = "open-failed";  // "COMPORT" SPEED SYSTEMCODE|- "MESSAGE"
constexpr std::string_view kClose = "close";
constexpr std::string_view kBroken = "line-broken";      // the line found dead before a call
constexpr std::string_view kSent = "sent";               // HEX, a whole frame written
constexpr std::string_view kSendFailed = "send-failed";  // SYSTEMCODE HEX
constexpr std::string_view kReceived = "received";       // HEX, bytes read one after another
constexpr std::string_view kSilence = "silence";         // MS: read time-outs in a row
constexpr std::string_view kReadFailed = "read-failed";  // SYSTEMCODE "MESSAGE"
constexpr std::string_view kTelnetSent = "telnet-sent";  // HEX, the serial server's negotiation
constexpr std::string_view kTelnetReceived = "telnet-received";  // HEX
constexpr std::string_view kStopped = "journal-stopped";         // SYSTEMCODE
}  // namespace kind

// One line of the journal: when, which process and which component, and what.
struct JournalRecord {
    uint64_t timeMs = 0;  // since 1970-01-01 00:00 UTC
    uint32_t process = 0;
    uint32_t component = 0;
    std::string kind;
    std::string detail;
};

// The record as one line, newline included; a line break in the detail becomes a blank, so one
// record is always one line.
std::string FormatRecord(const JournalRecord& record);

// A line as FormatRecord made it (without its newline); nothing for anything else.
std::optional<JournalRecord> ParseRecord(std::string_view line);

// A moment on the UTC calendar.
struct UtcTime {
    int year;
    unsigned month, day, hour, minute, second, ms;
};
UtcTime BreakDownUtc(uint64_t timeMs);

// 2027-01-03T15:21:39.123Z
std::string FormatUtcTime(uint64_t timeMs);
// The same for a file name: 20270103-152139
std::string FormatUtcStamp(uint64_t timeMs);

// Bytes as two lower-case hex digits each, without blanks.
std::string HexText(std::span<const uint8_t> bytes);
std::string HexText(std::string_view bytes);
// The bytes of HexText's output; nothing when it is not that.
std::optional<std::string> ParseHexText(std::string_view text);

// UTF-8 text in double quotes, with \" \\ and control bytes as \xNN, so it never holds a blank
// that ends a field wrongly, nor a line break.
std::string QuoteText(std::string_view utf8);
// The text QuoteText quoted, and how much of `field` it took; nothing when it does not start
// with a quoted text.
std::optional<std::string> UnquoteText(std::string_view field, size_t& taken);

}  // namespace quorin::journal

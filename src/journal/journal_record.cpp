#include "journal/journal_record.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace quorin::journal {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr uint64_t kMsPerDay = 86400000;
constexpr std::string_view kProcessMark = "p";
constexpr std::string_view kComponentMark = "c";

}  // namespace

// Days since 1970-01-01 to a calendar date, after H. Hinnant's civil_from_days.
UtcTime BreakDownUtc(uint64_t timeMs) {
    const int64_t days = static_cast<int64_t>(timeMs / kMsPerDay) + 719468;
    const int64_t era = days / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    UtcTime civil{};
    civil.day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    civil.month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    civil.year = static_cast<int>(yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0));
    const uint64_t inDay = timeMs % kMsPerDay;
    civil.hour = static_cast<unsigned>(inDay / 3600000);
    civil.minute = static_cast<unsigned>(inDay / 60000 % 60);
    civil.second = static_cast<unsigned>(inDay / 1000 % 60);
    civil.ms = static_cast<unsigned>(inDay % 1000);
    return civil;
}

namespace {

bool ReadNumber(std::string_view text, uint32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

// The time as FormatUtcTime wrote it, to the millisecond.
std::optional<uint64_t> ParseUtcTime(std::string_view text) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    auto field = [&](size_t at, size_t length, unsigned& value) {
        uint32_t read = 0;
        if (!ReadNumber(text.substr(at, length), read)) return false;
        value = read;
        return true;
    };
    if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day) || !field(11, 2, hour) ||
        !field(14, 2, minute) || !field(17, 2, second) || !field(20, 3, ms)) {
        return std::nullopt;
    }
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    // days_from_civil, the inverse of BreakDownUtc.
    const int y = static_cast<int>(year) - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const auto yearOfEra = static_cast<unsigned>(y - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
    return static_cast<uint64_t>(days) * kMsPerDay + hour * 3600000ULL + minute * 60000ULL +
           second * 1000ULL + ms;
}

}  // namespace

std::string FormatUtcTime(uint64_t timeMs) {
    const UtcTime t = BreakDownUtc(timeMs);
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02u:%02u:%02u.%03uZ", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.ms);
    return text.data();
}

std::string FormatUtcStamp(uint64_t timeMs) {
    const UtcTime t = BreakDownUtc(timeMs);
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%04d%02u%02u-%02u%02u%02u", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text.data();
}

std::string FormatRecord(const JournalRecord& record) {
    std::string line = FormatUtcTime(record.timeMs);
    line += ' ';
    line += kProcessMark;
    line += std::to_string(record.process);
    line += ' ';
    line += kComponentMark;
    line += std::to_string(record.component);
    line += ' ';
    line += record.kind;
    if (!record.detail.empty()) {
        line += ' ';
        const size_t from = line.size();
        line += record.detail;
        for (size_t i = from; i < line.size(); ++i) {
            if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
        }
    }
    line += '\n';
    return line;
}

std::optional<JournalRecord> ParseRecord(std::string_view line) {
    JournalRecord record;
    auto word = [&line]() {
        const size_t blank = line.find(' ');
        const std::string_view taken = line.substr(0, blank);
        line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
        return taken;
    };
    const auto time = ParseUtcTime(word());
    if (!time) return std::nullopt;
    record.timeMs = *time;
    const std::string_view process = word();
    const std::string_view component = word();
    if (!process.starts_with(kProcessMark) || !component.starts_with(kComponentMark) ||
        !ReadNumber(process.substr(kProcessMark.size()), record.process) ||
        !ReadNumber(component.substr(kComponentMark.size()), record.component)) {
        return std::nullopt;
    }
    record.kind = std::string(word());
    if (record.kind.empty()) return std::nullopt;
    record.detail = std::string(line);
    return record;
}

std::string HexText(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

std::string HexText(std::string_view bytes) {
    return HexText(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> ParseHexText(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return bytes;
}

std::string QuoteText(std::string_view utf8) {
    std::string text = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += kHexDigits[byte >> 4];
            text += kHexDigits[byte & 0x0F];
        } else {
            text += c;
        }
    }
    text += '"';
    return text;
}

std::optional<std::string> UnquoteText(std::string_view field, size_t& taken) {
    if (field.empty() || field[0] != '"') return std::nullopt;
    std::string text;
    for (size_t i = 1; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '"') {
            taken = i + 1;
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (i + 1 >= field.size()) return std::nullopt;
        const char escaped = field[++i];
        if (escaped == '"' || escaped == '\\') {
            text += escaped;
        } else if (escaped == 'x' && i + 2 < field.size()) {
            const int high = HexValue(field[i + 1]);
            const int low = HexValue(field[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            text += static_cast<char>(high << 4 | low);
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace quorin::journal

#include "common/decimal_text.h"

#include <charconv>
#include <limits>

namespace quorin {

namespace {

// Room for the digits of any 64-bit value and its sign.
constexpr size_t kMaxDecimalChars = std::numeric_limits<uint64_t>::digits10 + 2;

template <typename Integer>
std::string_view Digits(Integer value, char (&buffer)[kMaxDecimalChars]) {
    const auto result = std::to_chars(buffer, buffer + kMaxDecimalChars, value);
    return std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
}

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

std::string FormatDecimalBytes(int64_t value) {
    char buffer[kMaxDecimalChars];
    return std::string(Digits(value, buffer));
}

std::u16string FormatDecimal(int64_t value) {
    char buffer[kMaxDecimalChars];
    return Widen(Digits(value, buffer));
}

std::u16string FormatUnsignedDecimal(uint32_t value) {
    char buffer[kMaxDecimalChars];
    return Widen(Digits(value, buffer));
}

std::optional<uint32_t> ParseDecimalDigits(std::u16string_view digits) {
    // Leading zeros may make a text of any length, so the units are narrowed one by one and any
    // unit that is not a digit ends the parse.
    std::string narrow;
    narrow.reserve(digits.size());
    for (char16_t unit : digits) {
        if (unit < u'0' || unit > u'9') return std::nullopt;
        narrow.push_back(static_cast<char>(unit));
    }
    uint32_t value = 0;
    const char* end = narrow.data() + narrow.size();
    const auto result = std::from_chars(narrow.data(), end, value);
    if (narrow.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

}  // namespace quorin

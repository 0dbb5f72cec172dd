#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorin {

// Base-10 text of an integer, "-" before a negative one; the most negative value keeps its
// full magnitude.
std::u16string FormatDecimal(int64_t value);

// Base-10 text of an unsigned 32-bit value (line widths, operating-system error codes).
std::u16string FormatUnsignedDecimal(uint32_t value);

// The same digits as single-byte text, for printer command data.
std::string FormatDecimalBytes(int64_t value);

// The value of a text of ASCII digits only (no sign, no blanks, leading zeros allowed); nothing
// when the text is empty, holds anything else or does not fit 32 bits.
std::optional<uint32_t> ParseDecimalDigits(std::u16string_view digits);

}  // namespace quorin

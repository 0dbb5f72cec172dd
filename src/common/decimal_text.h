#pragma once

#include <cstdint>
#include <string>

namespace quorin {

// Base-10 text of an integer, "-" before a negative one; the most negative value keeps its
// full magnitude.
std::u16string FormatDecimal(int64_t value);

// Base-10 text of an unsigned 32-bit value (line widths, operating-system error codes).
std::u16string FormatUnsignedDecimal(uint32_t value);

// The same digits as single-byte text, for printer command data.
std::string FormatDecimalBytes(int64_t value);

}  // namespace quorin

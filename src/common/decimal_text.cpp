#include "common/decimal_text.h"

namespace quorin {

namespace {

std::string MagnitudeDigits(uint64_t magnitude) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return digits;
}

std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

std::string FormatDecimalBytes(int64_t value) {
    // Negating through the unsigned type keeps INT64_MIN well defined.
    const uint64_t magnitude =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = MagnitudeDigits(magnitude);
    return value < 0 ? "-" + digits : digits;
}

std::u16string FormatDecimal(int64_t value) { return Widen(FormatDecimalBytes(value)); }

std::u16string FormatUnsignedDecimal(uint32_t value) { return Widen(MagnitudeDigits(value)); }

}  // namespace quorin

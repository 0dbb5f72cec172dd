/*
 * Checks turning integers into decimal text, as UTF-16 or as bytes, and reading digits back into a
 * 32-bit unsigned value. Formatting is tried at the limits of its types, where sign handling and
 * width matter, and parsing against a table in which an empty optional means refusal.
 */
#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace quorin {
namespace {

TEST(DecimalText, FormatsTheWholeRangeIncludingTheMostNegativeValues) {
    EXPECT_EQ(FormatDecimal(0), u"0");
    EXPECT_EQ(FormatDecimal(-7), u"-7");
    EXPECT_EQ(FormatDecimal(std::numeric_limits<int32_t>::min()), u"-2147483648");
    // Negating this value does not fit int64_t, so a plain sign flip cannot yield its digits.
    EXPECT_EQ(FormatDecimal(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
    EXPECT_EQ(FormatDecimal(std::numeric_limits<int64_t>::max()), u"9223372036854775807");
    EXPECT_EQ(FormatUnsignedDecimal(0), u"0");
    EXPECT_EQ(FormatUnsignedDecimal(4294967295u), u"4294967295");
}

TEST(DecimalText, BytesCarryTheSameDigits) {
    EXPECT_EQ(FormatDecimalBytes(0), "0");
    EXPECT_EQ(FormatDecimalBytes(1250), "1250");
    EXPECT_EQ(FormatDecimalBytes(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(DecimalText, ParsesPlainDigitsOnlyAndWithin32Bits) {
    // Leading zeros do not count toward the range: 22 characters still give 4294967295, while the
    // ten of 4294967296, one past the maximum, are refused.
    const struct {
        std::u16string_view text;
        std::optional<uint32_t> value;
    } cases[] = {
        {u"0", 0u},
        {u"7", 7u},
        {u"00042", 42u},
        {u"4294967295", 4294967295u},
        {u"0000000000004294967295", 4294967295u},
        {u"4294967296", std::nullopt},
        {u"", std::nullopt},
        {u"-1", std::nullopt},
        {u"+1", std::nullopt},
        {u" 1", std::nullopt},
        {u"1 ", std::nullopt},
        {u"12a", std::nullopt},
        {u"١٢", std::nullopt},    // digits of another script
        {u"１２", std::nullopt},  // full-width digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDecimalDigits(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    }
}

}  // namespace
}  // namespace quorin

/*
 * Checks how setting text is judged: parsing bounded numbers, matching setting names and applying
 * one named value to a settings record. Refusals arrive as DriverError, and RejectionOf turns each
 * into its message so that a table of cases can compare exact texts. The ApplySetting tests then
 * look at what the record holds after an unknown name or a refused value.
 */
#include "settings/setting_validation.h"

#include <gtest/gtest.h>

#include <string>

#include "common/driver_error.h"
#include "settings/setting_cases.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::SameSettings;
using testing::StartingRecords;
using testing::Utf8;

// Accepted text records a non-fatal failure and yields an empty string, so the remaining cases
// still run.
std::u16string RejectionOf(std::u16string_view text, uint32_t minimum, uint32_t maximum) {
    try {
        const uint32_t value = ParseSettingNumber(text, minimum, maximum);
        ADD_FAILURE() << Utf8(text) << " was accepted as " << value;
    } catch (const DriverError& error) {
        EXPECT_EQ(error.code(), -1);
        return error.message();
    }
    return {};
}

TEST(ParseSettingNumber, AcceptsOneToSixDigitsWithinInclusiveBounds) {
    struct Case {
        std::u16string_view text;
        uint32_t minimum;
        uint32_t maximum;
        uint32_t value;
    };
    // Leading zeros count toward the six digits but not toward the value: 000042 parses to 42 and
    // fits bounds of 42 to 42. Rows whose value equals a bound pin both ends as inclusive.
    const Case cases[] = {
        {u"0", 0, 0, 0},
        {u"5", 5, 5, 5},
        {u"000000", 0, 10, 0},
        {u"999999", 0, 999999, 999999},
        {u"000042", 42, 42, 42},
        {u"65535", 1, 65535, 65535},
        {u"1200", 1200, 115200, 1200},
        {u"115200", 1200, 115200, 115200},
    };
    for (const Case& accepted : cases) {
        SCOPED_TRACE(Utf8(accepted.text));
        EXPECT_EQ(ParseSettingNumber(accepted.text, accepted.minimum, accepted.maximum),
                  accepted.value);
    }
}

TEST(ParseSettingNumber, QuotesTheTextAsPassedWhenItRejects) {
    struct Case {
        std::u16string_view text;
        uint32_t minimum;
        uint32_t maximum;
        std::u16string message;
    };
    const std::u16string invalid = testing::kInvalidNumber;
    const std::u16string outOfRange = testing::kOutOfRange;
    // Form is judged before range: 1234567 lies within 0 to 4000000 and 0000001 equals 1, yet both
    // have seven digits and get the invalid message. The range message keeps leading zeros, so
    // 000100 is quoted whole. The explicit length of 2 keeps the null character in the text.
    const Case cases[] = {
        {u"", 0, 10, invalid},
        {u"1234567", 0, 4000000, invalid + u"1234567"},
        {u"0000001", 0, 10, invalid + u"0000001"},
        {u"12a", 0, 999, invalid + u"12a"},
        {u"-0", 0, 10, invalid + u"-0"},
        {u"\u0661", 0, 10, invalid + u"\u0661"},  // Arabic-Indic digit one
        {std::u16string_view(u"1\0", 2), 0, 10, invalid + std::u16string(u"1\0", 2)},
        {u"4", 5, 5, outOfRange + u"4"},
        {u"6", 5, 5, outOfRange + u"6"},
        {u"000100", 0, 99, outOfRange + u"000100"},
        {u"999999", 0, 999998, outOfRange + u"999999"},
    };
    for (const Case& rejected : cases) {
        SCOPED_TRACE(Utf8(rejected.text));
        EXPECT_EQ(Utf8(RejectionOf(rejected.text, rejected.minimum, rejected.maximum)),
                  Utf8(rejected.message));
    }
}

TEST(IsSettingName, OnlyTheFiveExactNames) {
    for (const std::u16string_view name :
         {u"ComPort", u"BaudRate", u"FeedLines", u"LineLength", u"CutPaper"}) {
        EXPECT_TRUE(IsSettingName(name)) << Utf8(name);
    }
    for (const std::u16string_view name :
         {u"comport", u"COMPORT", u"Comport", u"ComPort ", u"ComPor", u"BaudRates", u"Speed", u"",
          u"CutPapeR", u"lineLength"}) {
        EXPECT_FALSE(IsSettingName(name)) << Utf8(name);
    }
    // Ten units, the nine letters and a null. The length is passed because a view made from a
    // plain literal pointer stops at the null and would equal the valid name.
    EXPECT_FALSE(IsSettingName(std::u16string_view(u"FeedLines\0", 10)));
}

TEST(ApplySetting, UnknownNameChangesNothingAndRaisesNothing) {
    for (const DriverSettings& start : StartingRecords()) {
        for (const std::u16string_view name : {u"comport", u"Speed", u"", u"LineLength "}) {
            // Each name gets a fresh copy, so a change made under one name cannot carry over into
            // the next comparison.
            DriverSettings settings = start;
            EXPECT_NO_THROW(ApplySetting(settings, name, u"not a value of anything"));
            EXPECT_TRUE(SameSettings(settings, start)) << Utf8(name);
        }
    }
}

TEST(ApplySetting, PortTextIsQuotedUpperCasedAfterThePrefix) {
    DriverSettings settings;
    try {
        ApplySetting(settings, u"ComPort", u"com1x");
        ADD_FAILURE() << "com1x was accepted";
    } catch (const DriverError& error) {
        EXPECT_EQ(Utf8(error.message()), "Некорректное число: 1X");
    }
    // COM7 is what a new record starts with, so the refused text was not stored.
    EXPECT_EQ(Utf8(settings.ComPort), "COM7");
}

}  // namespace
}  // namespace quorin

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii_text.h"
#include "common/code_page_1251.h"
#include "common/unicode_text.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quorin {
namespace {

TEST(UnicodeText, RoundTripsEveryPlaneThroughBothDirections) {
    const std::u16string text = u"A\u00e9\u0416\u2116\u20ac\U0001F600z";
    const std::string utf8 = "A\xC3\xA9\xD0\x96\xE2\x84\x96\xE2\x82\xAC\xF0\x9F\x98\x80z";
    EXPECT_EQ(Utf16ToUtf8(text), utf8);
    EXPECT_EQ(Utf16ToUtf8ForDisplay(text), utf8);
    EXPECT_EQ(Utf8ToUtf16(utf8), text);
    EXPECT_EQ(Utf16ToUtf8(u""), "");
    EXPECT_EQ(Utf8ToUtf16(""), u"");
}

TEST(UnicodeText, StrictUtf8RefusesUnpairedSurrogatesAndSaysWhere) {
    const struct {
        std::u16string text;
        size_t badIndex;
    } cases[] = {
        {u"ab\xD800", 2},          // a high surrogate at the end
        {u"a\xD800z", 1},          // a high surrogate before a letter
        {u"\xDC00", 0},            // a low surrogate alone
        {u"\U0001F600\xDFFF", 2},  // a low surrogate after a pair
    };
    for (const auto& c : cases) {
        size_t badIndex = 99;
        EXPECT_EQ(Utf16ToUtf8(c.text, &badIndex), std::nullopt) << c.badIndex;
        EXPECT_EQ(badIndex, c.badIndex);
    }
}

TEST(UnicodeText, DisplayShowsAnUnpairedSurrogateAsTheReplacementCharacter) {
    EXPECT_EQ(Utf16ToUtf8ForDisplay(u"a\xD800z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(Utf16ToUtf8ForDisplay(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(UnicodeText, StrictUtf16RefusesMalformedUtf8AtItsFirstByte) {
    const struct {
        const char* name;
        std::string bytes;
        size_t badOffset;
    } cases[] = {
        {"a continuation byte first", "ab\x80", 2},
        {"a lead byte that no length has", "\xF8\x88\x80\x80\x80", 0},
        {"an overlong slash", "x\xC0\xAF", 1},
        {"an overlong three-byte form", "\xE0\x80\xAF", 0},
        {"an encoded high surrogate", "\xED\xA0\x80", 0},
        {"an encoded low surrogate", "\xED\xBF\xBF", 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"a sequence cut off at the end", "ok\xE2\x84", 2},
        {"a sequence broken by a letter", "\xD0z", 0},
    };
    for (const auto& c : cases) {
        size_t badOffset = 99;
        EXPECT_EQ(Utf8ToUtf16(c.bytes, &badOffset), std::nullopt) << c.name;
        EXPECT_EQ(badOffset, c.badOffset) << c.name;
    }
}

TEST(UnicodeText, TerminatedLengthCountsToTheFirstTerminatorFromEveryStart) {
    // Strings of every length up to five blocks, starting at every unit of a block, amid units
    // that are not terminators: a count that stops early, runs on or counts the units in front of
    // the start shows.
    std::vector<char16_t> buffer(128, u'x');
    for (size_t start = 0; start < 16; ++start) {
        for (size_t length = 0; length <= 40; ++length) {
            std::fill(buffer.begin(), buffer.end(), u'x');
            buffer[start + length] = 0;
            buffer[start + length + 1] = 0;
            if (start > 0) buffer[start - 1] = 0;  // a terminator just in front does not count
            EXPECT_EQ(TerminatedLength(buffer.data() + start), length) << start << " " << length;
        }
    }
}

#if __has_include(<sys/mman.h>)
TEST(UnicodeText, TerminatedLengthNeverReadsIntoThePageAfterTheTerminator) {
    // Strings that end on the last unit of a page followed by one that may not be read: a count
    // that read past the terminator's block would stop the test with a fault.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    auto* units = static_cast<char16_t*>(pages);
    const size_t last = page / sizeof(char16_t) - 1;
    std::fill(units, units + last, u'x');
    units[last] = 0;
    for (size_t length = 0; length <= 40; ++length) {
        EXPECT_EQ(TerminatedLength(units + last - length), length) << length;
    }
    munmap(pages, 2 * page);
}
#endif

TEST(UnicodeText, LeadingCharactersCountASurrogatePairAsOneAndNeverSplitIt) {
    const struct {
        std::u16string text;
        size_t count;
        std::u16string leading;
    } cases[] = {
        {u"", 3, u""},
        {u"abc", 0, u""},
        {u"abc", 2, u"ab"},
        {u"abc", 3, u"abc"},
        {u"abc", 9, u"abc"},
        {u"a\U0001F600b", 2, u"a\U0001F600"},
        {u"\U0001F600\U0001F600", 1, u"\U0001F600"},
        {u"a\xD800z", 2, u"a\xD800"},  // an unpaired high surrogate is one character
        {u"a\xD800", 9, u"a\xD800"},   // also at the very end
        // A low surrogate before a high one pairs with nothing.
        {u"\xDC00\xD800z", 2, u"\xDC00\xD800"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingCharacters(c.text, c.count), c.leading)
            << Utf16ToUtf8ForDisplay(c.text) << " " << c.count;
    }
}

TEST(AsciiText, FoldsOnlyLatinLetters) {
    EXPECT_EQ(AsciiUppercase(std::u16string_view(u"com7 Ёё")), u"COM7 Ёё");
    EXPECT_EQ(AsciiLowercase('Q'), 'q');
    EXPECT_EQ(AsciiLowercase('['), '[');
    EXPECT_EQ(AsciiUppercase(u'`'), u'`');
    EXPECT_TRUE(
        EqualsIgnoringAsciiCase(std::u16string_view(u"Ean13"), std::u16string_view(u"EAN13")));
    EXPECT_TRUE(EqualsIgnoringAsciiCase(std::string_view("rU"), std::string_view("ru")));
    // The Cyrillic С looks like the Latin C but is another letter.
    EXPECT_FALSE(
        EqualsIgnoringAsciiCase(std::u16string_view(u"\u0421OM7"), std::u16string_view(u"COM7")));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string_view(u"QR"), std::u16string_view(u"QR ")));
}

TEST(CodePage1251, DirectRangeAgreesWithTheTableAndLeavesTheRestToIt) {
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        uint8_t direct = 0;
        if (!UnicodeToCp1251Direct(static_cast<char16_t>(unit), direct)) continue;
        EXPECT_TRUE(unit < 0x80 || (unit >= 0x0410 && unit <= 0x044F)) << unit;
        EXPECT_EQ(Cp1251ToUnicode(direct), unit) << unit;
        uint8_t tabled = 0;
        EXPECT_TRUE(UnicodeToCp1251(static_cast<char16_t>(unit), tabled));
        EXPECT_EQ(tabled, direct) << unit;
    }
    uint8_t byte = 0;
    EXPECT_FALSE(UnicodeToCp1251Direct(u'Ё', byte));
    EXPECT_TRUE(UnicodeToCp1251(u'Ё', byte));
    EXPECT_EQ(byte, 0xA8);
}

}  // namespace
}  // namespace quorin

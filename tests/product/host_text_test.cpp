/*
 * Pins down the conversion between UTF-8 bytes and UTF-16 text in both directions. Decoding is
 * strict: it returns nothing for malformed input and reports the offset of the first bad sequence.
 * Encoding does not fail; it replaces what has no valid form.
 */
#include "host_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorin::hostcli {
namespace {

TEST(DecodeUtf8, AcceptsWellFormedTextAndDropsOneLeadingByteOrderMark) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string expected;
    };
    // Only the first byte order mark is dropped; a second one is text. The explicit lengths in the
    // last case keep the zero byte, at which a plain literal would end.
    const Case cases[] = {
        {"empty", "", u""},
        {"ascii", "<Document/>", u"<Document/>"},
        {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", u"Привет"},
        {"byte order mark only", "\xEF\xBB\xBF", u""},
        {"byte order mark dropped", "\xEF\xBB\xBF<a/>", u"<a/>"},
        {"second byte order mark kept", "\xEF\xBB\xBF\xEF\xBB\xBF", u"\uFEFF"},
        {"three-byte sign", "\xE2\x84\x96 1", u"№ 1"},
        {"outside the basic plane", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"zero byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        size_t badOffset = 99;
        const auto decoded = DecodeUtf8(c.bytes, badOffset);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_EQ(*decoded, c.expected) << c.name;
    }
}

TEST(DecodeUtf8, RefusesMalformedTextAndNamesTheFirstBadByte) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t badOffset;
    };
    // The offset names the start of the bad sequence, not the byte where it breaks: D0 41 gives 0,
    // not 1. It counts from the start of the input with any byte order mark included, so C3 after
    // the three mark bytes gives 3.
    const Case cases[] = {
        {"lone continuation byte", "ab\x80", 2},
        {"byte never used", "\xFF", 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0},
        {"overlong slash", "x\xC0\xAF", 1},
        {"overlong three bytes", "\xE0\x80\xAF", 0},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 0},
        {"encoded high surrogate", "\xED\xA0\x80", 0},
        {"encoded low surrogate", "\xED\xBF\xBF", 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"cut off at the end", "ok\xD0", 2},
        {"cut off four-byte sequence", "\xF0\x9F\x98", 0},
        {"continuation missing", "\xD0\x41", 0},
        {"windows-1251 text", "\xCF\xF0\xE8", 0},
        {"bad byte after a byte order mark", "\xEF\xBB\xBF\xC3", 3},
    };
    for (const Case& c : cases) {
        // An offset no case expects, so a decoder that fails without setting it is noticed.
        size_t badOffset = 99;
        EXPECT_FALSE(DecodeUtf8(c.bytes, badOffset).has_value()) << c.name;
        EXPECT_EQ(badOffset, c.badOffset) << c.name;
    }
}

TEST(EncodeUtf8, WritesEveryPlaneAndShowsUnpairedSurrogatesAsReplacement) {
    EXPECT_EQ(EncodeUtf8(u"Не удалось открыть COM200 (Windows 2)"),
              "\xD0\x9D\xD0\xB5 \xD1\x83\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xBE\xD1\x81\xD1\x8C "
              "\xD0\xBE\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C COM200 (Windows 2)");
    EXPECT_EQ(EncodeUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(EncodeUtf8(std::u16string(1, char16_t(0xD83D))), "\xEF\xBF\xBD");
    EXPECT_EQ(EncodeUtf8(std::u16string{char16_t(0xDE00), u'a'}),
              "\xEF\xBF\xBD"
              "a");
    // The letter after the unpaired surrogate must survive. The literal is split because a hex
    // escape takes in all hex digits that follow, and "a" is one.
    EXPECT_EQ(EncodeUtf8(std::u16string{char16_t(0xD83D), u'a'}),
              "\xEF\xBF\xBD"
              "a");
}

TEST(EncodeUtf8, RoundTripsThroughDecode) {
    // Covers characters of one, two, three and four UTF-8 bytes; the last is a surrogate pair in
    // UTF-16.
    const std::u16string text = u"Итого: 1 234,50 ₽ — ә ң \U0001F9FE";
    size_t badOffset = 0;
    const auto decoded = DecodeUtf8(EncodeUtf8(text), badOffset);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, text);
}

}  // namespace
}  // namespace quorin::hostcli

#include "document/printer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/code_page_1251.h"
#include "document_test_support.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::FailureOf;
using testing::Utf8;

constexpr std::u16string_view kControlCharacter = u"Недопустимый управляющий символ в тексте";
constexpr std::u16string_view kNotInCodePage =
    u"В документе есть символы, которых нет в кодировке ЗОРМ";

struct Substitution {
    char16_t kazakh;
    char16_t printed;
    uint8_t byte;
};

constexpr Substitution kSubstitutions[] = {
    {u'Ә', u'Љ', 0x8A}, {u'ә', u'љ', 0x9A}, {u'Ғ', u'Ѓ', 0x81}, {u'ғ', u'ѓ', 0x83},
    {u'Қ', u'Ќ', 0x8D}, {u'қ', u'ќ', 0x9D}, {u'Ң', u'Њ', 0x8C}, {u'ң', u'њ', 0x9C},
    {u'Ө', u'Є', 0xAA}, {u'ө', u'є', 0xBA}, {u'Ұ', u'Ў', 0xA1}, {u'ұ', u'ў', 0xA2},
    {u'Ү', u'Ї', 0xAF}, {u'ү', u'ї', 0xBF}, {u'Һ', u'Ћ', 0x8E}, {u'һ', u'ћ', 0x9E},
};

TEST(EncodePrinterText, KazakhLetterAndItsStandInPrintTheSameByte) {
    for (const Substitution& row : kSubstitutions) {
        const std::string expected(1, static_cast<char>(row.byte));
        EXPECT_EQ(EncodePrinterText(std::u16string(1, row.kazakh)), expected)
            << Utf8(std::u16string(1, row.kazakh));
        EXPECT_EQ(EncodePrinterText(std::u16string(1, row.printed)), expected)
            << Utf8(std::u16string(1, row.printed));
    }
}

TEST(EncodePrinterText, WordsMixKazakhAndRussianLetters) {
    EXPECT_EQ(EncodePrinterText(u"Әлем"), "\x8A\xEB\xE5\xEC");
    EXPECT_EQ(EncodePrinterText(u"Қазақстан Ёж"), "\x8D\xE0\xE7\xE0\x9D\xF1\xF2\xE0\xED \xA8\xE6");
}

TEST(EncodePrinterText, EveryCharacterOfTheCodePageMapsBackToItsByte) {
    std::u16string text;
    std::string expected;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) continue;
        text.push_back(Cp1251ToUnicode(static_cast<uint8_t>(byte)));
        expected.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(EncodePrinterText(text), expected);
}

TEST(EncodePrinterText, TypographicCharactersOfTheCodePagePass) {
    EXPECT_EQ(EncodePrinterText(u"\u00A0№€«»–—„“”‘’…"),
              "\xA0\xB9\x88\xAB\xBB\x96\x97\x84\x93\x94\x91\x92\x85");
}

TEST(EncodePrinterText, EmptyTextGivesNoBytes) { EXPECT_EQ(EncodePrinterText(u""), ""); }

TEST(EncodePrinterText, EveryControlCharacterIsRefused) {
    std::u16string controls;
    for (char16_t unit = 0; unit < 0x20; ++unit) controls.push_back(unit);
    controls.push_back(0x7F);
    for (char16_t unit : controls) {
        const std::u16string text = u"ab" + std::u16string(1, unit) + u"cd";
        EXPECT_EQ(FailureOf([&] { EncodePrinterText(text); }), kControlCharacter)
            << "unit " << static_cast<int>(unit);
    }
}

TEST(EncodePrinterText, CharactersWithoutAnExactPlaceAreRefused) {
    const std::u16string texts[] = {
        u"ä",
        u"é",
        u"Ā",
        u"À",
        u"中",
        u"\u2212",
        u"\uFFFD",
        u"\U0001F600",  // a surrogate pair
        u"a\xD800"
        u"b",             // a lone high surrogate
        u"a\xDC00",       // a lone low surrogate
        u"Сумма: 100 ₸",  // the tenge sign has no place in the code page
    };
    for (const std::u16string& text : texts) {
        EXPECT_EQ(FailureOf([&] { EncodePrinterText(text); }), kNotInCodePage) << Utf8(text);
    }
}

TEST(EncodePrinterText, ControlCharacterWinsOverMissingCharacterWhereverItStands) {
    const std::u16string texts[] = {u"ä\t", u"\tä", u"ä and then \x7F", u"\U0001F600\n"};
    for (const std::u16string& text : texts) {
        EXPECT_EQ(FailureOf([&] { EncodePrinterText(text); }), kControlCharacter) << Utf8(text);
    }
}

TEST(EncodePrinterText, OneByteForEveryCodeUnit) {
    const std::u16string texts[] = {u" ", u"Абв", u"Ұлы дала", u"x\u00A0y", u"  trailing  "};
    for (const std::u16string& text : texts) {
        EXPECT_EQ(EncodePrinterText(text).size(), text.size()) << Utf8(text);
    }
}

}  // namespace
}  // namespace quorin

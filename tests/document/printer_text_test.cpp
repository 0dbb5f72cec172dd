#include "document/printer_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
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

// The C library's own converter for the code page: a source independent of the driver's table.
class SystemCodePage {
public:
    SystemCodePage()
        : toUnicode_(iconv_open("UTF-16LE", "CP1251")),
          fromUnicode_(iconv_open("CP1251", "UTF-16LE")) {}
    ~SystemCodePage() {
        if (Opened()) {
            iconv_close(toUnicode_);
            iconv_close(fromUnicode_);
        }
    }
    SystemCodePage(const SystemCodePage&) = delete;
    SystemCodePage& operator=(const SystemCodePage&) = delete;

    bool Opened() const {
        return toUnicode_ != reinterpret_cast<iconv_t>(-1) &&
               fromUnicode_ != reinterpret_cast<iconv_t>(-1);
    }

    // The character a byte stands for; nothing for a byte the code page leaves undefined.
    std::optional<char16_t> ToUnicode(uint8_t byte) {
        char in[1] = {static_cast<char>(byte)};
        unsigned char out[4] = {};
        const std::optional<size_t> written = Convert(toUnicode_, in, 1, out, sizeof out);
        if (written != 2u) return std::nullopt;
        return static_cast<char16_t>(out[0] | (out[1] << 8));
    }

    // The byte of a character; nothing when the code page has no place for it.
    std::optional<uint8_t> FromUnicode(char16_t character) {
        char in[2] = {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8)};
        unsigned char out[4] = {};
        const std::optional<size_t> written = Convert(fromUnicode_, in, 2, out, sizeof out);
        if (written != 1u) return std::nullopt;
        return out[0];
    }

private:
    static std::optional<size_t> Convert(iconv_t converter, char* in, size_t inSize,
                                         unsigned char* out, size_t outSize) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* outNext = reinterpret_cast<char*>(out);
        size_t outLeft = outSize;
        if (iconv(converter, &in, &inSize, &outNext, &outLeft) == static_cast<size_t>(-1)) {
            return std::nullopt;
        }
        return outSize - outLeft;
    }

    iconv_t toUnicode_;
    iconv_t fromUnicode_;
};

// Byte by byte against the system's converter. 0x98 is the one byte the published code page
// leaves undefined; the driver reads it as U+0098, as Windows does.
TEST(CodePage1251, EveryByteStandsForTheCharacterTheSystemConverterGives) {
    SystemCodePage system;
    ASSERT_TRUE(system.Opened()) << "the C library has no CP1251 converter";
    for (int value = 0x20; value <= 0xFF; ++value) {
        const auto byte = static_cast<uint8_t>(value);
        const std::optional<char16_t> character = system.ToUnicode(byte);
        if (byte == 0x98) {
            EXPECT_EQ(character, std::nullopt);
            EXPECT_EQ(Cp1251ToUnicode(byte), u'\u0098');
            continue;
        }
        ASSERT_TRUE(character.has_value()) << "byte " << value;
        EXPECT_EQ(Cp1251ToUnicode(byte), *character) << "byte " << value;
        if (byte == 0x7F) continue;  // a control character, refused as printer text
        EXPECT_EQ(EncodePrinterText(std::u16string(1, *character)), std::string(1, byte))
            << "byte " << value;
    }
}

// Every character of the Basic Multilingual Plane from U+0080 on, against the system's converter:
// the driver finds a byte exactly where the system does, and the same byte. The sixteen Kazakh
// letters are the driver's own substitutes and are left to their own test; U+0098 is the
// undefined byte's stand-in.
TEST(CodePage1251, CharactersHaveAPlaceExactlyWhereTheSystemConverterFindsOne) {
    SystemCodePage system;
    ASSERT_TRUE(system.Opened()) << "the C library has no CP1251 converter";
    size_t mapped = 0;
    for (char32_t point = 0x80; point <= 0xFFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF) continue;
        const auto character = static_cast<char16_t>(point);
        if (character == u'\u0098') continue;
        uint8_t byte = 0;
        const bool driverMaps = UnicodeToCp1251(character, byte);
        const std::optional<uint8_t> expected = system.FromUnicode(character);
        ASSERT_EQ(driverMaps, expected.has_value())
            << "U+" << std::hex << static_cast<uint32_t>(point);
        if (expected) {
            EXPECT_EQ(byte, *expected) << "U+" << std::hex << static_cast<uint32_t>(point);
            ++mapped;
        }
    }
    // The upper half of the code page less its undefined byte.
    EXPECT_EQ(mapped, 127u);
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

TEST(EncodePrinterText, EveryCharacterEncodesAsItDoesAloneWhereverItStandsInALongText) {
    // Long runs of common characters are encoded a block at a time, and the rest one by one: a
    // character of each kind at every place of a text three blocks long gives the bytes, or the
    // fault, it gives alone.
    const char16_t characters[] = {u' ',   u'~',   u'Ж',   u'А',   u'я',   u'Ё',   u'Џ',
                                   0x0450, u'Ұ',   u'«',   0x00A0, u'№',   u'ä',   u'\t',
                                   0x7F,   0x001F, 0xD800, 0x0400, 0x0460, 0x0390, u'\u00BB'};
    constexpr size_t kLength = 24;
    for (char16_t character : characters) {
        std::optional<std::u16string> aloneFailure;
        try {
            EncodePrinterText(std::u16string(1, character));
        } catch (const DriverError& error) {
            aloneFailure = error.message();
        }
        for (size_t at = 0; at < kLength; ++at) {
            std::u16string text;
            for (size_t i = 0; i < kLength; ++i) text.push_back(i % 2 == 0 ? u'д' : u'7');
            text[at] = character;
            if (aloneFailure) {
                EXPECT_EQ(FailureOf([&] { EncodePrinterText(text); }), *aloneFailure) << Utf8(text);
                continue;
            }
            std::string expected;
            for (char16_t unit : text) expected += EncodePrinterText(std::u16string(1, unit));
            EXPECT_EQ(EncodePrinterText(text), expected) << Utf8(text);
        }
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

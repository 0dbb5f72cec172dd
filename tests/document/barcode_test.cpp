/*
 * Checks how a Barcode element becomes a single printer command, and how its base64 value is
 * decoded. Each case is a string of attributes that CompileElement wraps into a small document,
 * reads and compiles; the result is compared with an expected command, or the failure's text with
 * an expected message. An encoder local to the tests produces the base64, so the decoder is not
 * judged by its own counterpart. The tables pair the largest accepted sizes with the first refused
 * ones, and the last test fixes which fault is reported when an element has several.
 */
#include "document/barcode.h"

#include <gtest/gtest.h>

#include <string>

#include "document/base64.h"
#include "document/document_reader.h"
#include "document_test_support.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::BarcodeCommand;
using testing::FailureOf;
using testing::Utf16;
using testing::Utf8;

constexpr std::u16string_view kBadBase64 = u"Некорректный ValueBase64 штрихкода";

// Compiles the barcode element written with `attributes`.
PrintCommand CompileElement(std::u16string_view attributes) {
    // The attributes go into the markup unescaped, which lets cases use character references such
    // as &#9; but obliges them to be well-formed XML themselves.
    const std::u16string text = u"<Barcode " + std::u16string(attributes) + u"/>";
    DocumentReader reader(text);
    // CompileBarcode works on the element the reader stands at, so the reader has to be moved onto
    // it first.
    EXPECT_TRUE(reader.Read());
    PrintJob job;
    CompileBarcode(reader, job);
    EXPECT_EQ(job.size(), 1u);
    // The data is copied into a string of its own because the job ends with this function.
    return PrintCommand{job.at(0).command, std::string(job.at(0).data)};
}

// Takes the same path as the successful cases, so an expected refusal differs from them only in
// its attributes.
std::u16string FailureOfElement(std::u16string_view attributes) {
    return FailureOf([&] { CompileElement(attributes); });
}

// Encodes three bytes at a time into four characters. "Ma" gives the group 0x4D6100, whose six-bit
// parts 19, 22 and 4 become "TWE", and '=' stands for the missing third byte.
std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t matters where char is signed: a byte such as 0xFF would otherwise be
        // extended with ones and spoil the whole group. Bytes missing at the end leave zeros,
        // which is what the strict decoder demands of the bits under the padding.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return text;
}

// Base64 has no character that needs escaping in an attribute, so this form can carry any bytes,
// control characters included.
std::u16string Base64Attributes(std::u16string_view type, std::string_view bytes) {
    return u"Type=\"" + std::u16string(type) + u"\" ValueBase64=\"" + Utf16(Base64(bytes)) + u"\"";
}

// The value is placed as it stands; a quote, '&' or '<' in it would have to be written as a
// reference.
std::u16string TextAttributes(std::u16string_view type, std::u16string_view value) {
    return u"BarcodeType=\"" + std::u16string(type) + u"\" Barcode=\"" + std::u16string(value) +
           u"\"";
}

TEST(DecodeBase64Strict, AcceptsOnlyCanonicalPaddedTextWhereverWhiteSpaceStands) {
    struct Case {
        std::u16string text;
        std::optional<std::string> bytes;
    };
    // The refusals for bits under the padding can be traced by hand. In "TQ==" the Q is 16, binary
    // 010000, and its low four bits are unused and zero; in "TR==" the R is 17, so a one is left
    // over. Likewise E in "TWE=" is 000100 with two zero bits to spare, while F in "TWF=" is
    // 000101.
    const Case cases[] = {
        {u"TWFu", "Man"},
        {u"TWE=", "Ma"},
        {u"TQ==", "M"},
        {u"AAECAwQF", std::string("\0\1\2\3\4\5", 6)},
        {u"+/+/", "\xFB\xFF\xBF"},
        {u"", std::nullopt},
        {u"TWE", std::nullopt},  // padding missing
        {u"TQ", std::nullopt},
        {u"TWFuTQ", std::nullopt},
        {u"TQ=", std::nullopt},
        {u"TQ===", std::nullopt},
        {u"====", std::nullopt},
        {u"T===", std::nullopt},
        {u"TQ==TWFu", std::nullopt},  // padding only at the very end
        {u"TW=u", std::nullopt},
        {u"TR==", std::nullopt},  // bits under the padding must be zero
        {u"TWF=", std::nullopt},
        {u"TW Fu", "Man"},  // ASCII white space anywhere is passed over
        {u"TWFu\r\n", "Man"},
        {u" TWFu", "Man"},
        {u"T\tW\rF\nu", "Man"},
        {u"TWFu\r\nTWE=", "ManMa"},
        {u"TQ= =", "M"},
        {u"TQ==\n", "M"},
        {u"\r\n \t", std::nullopt},  // nothing but white space
        {u"TW\fFu", std::nullopt},   // other white space stays refused
        {u"TW\vFu", std::nullopt},
        {u"TW\u00A0Fu", std::nullopt},
        {u"TW\u2028Fu", std::nullopt},
        {u"TW\u3000Fu", std::nullopt},
        {u"TQ== TWFu", std::nullopt},  // padding only at the very end, white space or not
        {u"TR= =", std::nullopt},
        {u"TWE", std::nullopt},
        {u"T WE", std::nullopt},
        {u"-_-_", std::nullopt},       // not the URL-safe alphabet
        {u"TWF\u0443", std::nullopt},  // a Cyrillic letter
        {u"TWF\0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBase64Strict(c.text), c.bytes) << Utf8(c.text);
}

TEST(DecodeBase64Strict, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    // Lengths 1, 2 and 3 need two, one and no padding characters. 255 is again a multiple of
    // three, and 256 takes in every byte value with one byte left over for the last group.
    for (size_t length : {size_t{1}, size_t{2}, size_t{3}, size_t{255}, size_t{256}}) {
        const std::string slice = bytes.substr(0, length);
        EXPECT_EQ(DecodeBase64Strict(Utf16(Base64(slice))), slice) << length;
    }
}

TEST(CompileBarcode, BuildsTheCommandForEveryTypeAndForm) {
    struct Case {
        std::u16string attributes;
        PrintCommand command;
    };
    // 279 bytes for QR and 400 for PDF417 are the longest accepted values; the refusal test below
    // has 280 and 401.
    const std::string qr279(279, 'q');
    const std::string pdf400(400, '\xFF');
    // Two EAN13 values differ only in their last digit and both compile, so the check digit is not
    // verified. Base64 bytes reach the command unchanged, while the text form is converted to the
    // printer's code page, where № becomes B9 and Ә becomes 8A. The digit 5 after B9 is written
    // \x35 because "\xB95" would be read as a single escape. Type names match in any Latin case.
    const Case cases[] = {
        {Base64Attributes(u"EAN8", "96385074"), BarcodeCommand('1', "96385074")},
        {Base64Attributes(u"ean13", "4006381333931"), BarcodeCommand('2', "4006381333931")},
        {Base64Attributes(u"EAN13", "4006381333932"), BarcodeCommand('2', "4006381333932")},
        {Base64Attributes(u"Code128", "abc"), BarcodeCommand('3', "abc")},
        {Base64Attributes(u"CODE128", std::string(31, '~')),
         BarcodeCommand('3', std::string(31, '~'))},
        {Base64Attributes(u"qr", "\xD0\xA1\xD3\x99"), BarcodeCommand('4', "\xD0\xA1\xD3\x99")},
        {Base64Attributes(u"QR", qr279), BarcodeCommand('4', qr279)},
        {Base64Attributes(u"Itf14", "15400141288763"), BarcodeCommand('5', "15400141288763")},
        {Base64Attributes(u"PDF417", pdf400), BarcodeCommand('7', pdf400)},
        {Base64Attributes(u"PDF417", "\x80\x81\x82"), BarcodeCommand('7', "\x80\x81\x82")},
        {TextAttributes(u"EAN8", u"12345670"), BarcodeCommand('1', "12345670")},
        {TextAttributes(u"Code128", u"A-1 ~"), BarcodeCommand('3', "A-1 ~")},
        {TextAttributes(u"QR", u"Оплата №5 Әлем"),
         BarcodeCommand('4', "\xCE\xEF\xEB\xE0\xF2\xE0 \xB9\x35 \x8A\xEB\xE5\xEC")},
        {TextAttributes(u"ITF14", u"00012345600012"), BarcodeCommand('5', "00012345600012")},
        // With Type present the text form's attributes are not looked at.
        {Base64Attributes(u"EAN8", "96385074") + u" BarcodeType=\"Nonsense\" Barcode=\"\x7F\"",
         BarcodeCommand('1', "96385074")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompileElement(c.attributes), c.command) << Utf8(c.attributes);
}

// Encoders wrap base64 at 76 columns with CR LF. Inside an attribute a line break written as
// character references arrives as CR LF, and one written literally arrives as a blank.
TEST(CompileBarcode, DecodesBase64WrappedAsEncodersWriteIt) {
    // These 84 bytes encode to 112 characters, hence two lines of 76 and 36.
    const std::string link =
        "https://check.example.kz/receipt?i=000487&f=8710000101&s=1795.00&t=20261216T1412&n=2";
    // 400 bytes encode to 536 characters, so there are seven breaks and the last line holds only
    // the four characters with the padding.
    const std::string pdf(400, '\xA4');
    struct Case {
        std::string value;
        std::u16string_view lineBreak;
        char printerCode;
    };
    const Case cases[] = {
        {link, u"&#13;&#10;", '4'}, {link, u"\r\n", '4'},      {link, u"\n", '4'},
        {link, u"&#10;", '4'},      {pdf, u"&#13;&#10;", '7'}, {pdf, u"\r\n", '7'},
    };
    for (const Case& c : cases) {
        const std::u16string base64 = Utf16(Base64(c.value));
        std::u16string wrapped;
        for (size_t start = 0; start < base64.size(); start += 76) {
            // Breaks go only between lines here; the one after the last line is added where the
            // element is put together, so white space after the padding is covered as well.
            if (start != 0) wrapped += c.lineBreak;
            wrapped += base64.substr(start, 76);
        }
        // If a value were ever shortened to fit on one line, no break would be inserted and the
        // test would pass without trying any.
        ASSERT_GT(base64.size(), 76u);
        const std::u16string type = c.printerCode == '4' ? u"QR" : u"PDF417";
        EXPECT_EQ(
            CompileElement(u"Type=\"" + type + u"\" ValueBase64=\"" + wrapped + u"&#13;&#10;\""),
            BarcodeCommand(c.printerCode, c.value))
            << Utf8(wrapped);
    }
}

TEST(CompileBarcode, RefusesValuesOutsideTheirTypesRules) {
    struct Case {
        std::u16string attributes;
        std::u16string message;
    };
    // Each bad character stands in a value of acceptable length, so the character rule alone can
    // refuse it: "ab\x7F" has three bytes like the accepted "abc", whereas "ab" fails for being
    // one short. The messages repeat the type as the document spelled it, "ean8" included. "Чек
    // 12" can be converted to the code page but has letters that Code128 does not take.
    const Case cases[] = {
        {Base64Attributes(u"EAN8", "9638507"), u"Недопустимые данные штрихкода EAN8"},
        {Base64Attributes(u"ean8", "963850745"), u"Недопустимые данные штрихкода ean8"},
        {Base64Attributes(u"EAN13", "400638133393"), u"Недопустимые данные штрихкода EAN13"},
        {Base64Attributes(u"EAN13", "400638133393A"), u"Недопустимые данные штрихкода EAN13"},
        {Base64Attributes(u"ITF14", "1540014128876"), u"Недопустимые данные штрихкода ITF14"},
        {Base64Attributes(u"ITF14", "1540014128876 "), u"Недопустимые данные штрихкода ITF14"},
        {Base64Attributes(u"Code128", "ab"), u"Недопустимые данные штрихкода Code128"},
        {Base64Attributes(u"Code128", std::string(32, 'a')),
         u"Недопустимые данные штрихкода Code128"},
        {Base64Attributes(u"Code128", "ab\x80"), u"Недопустимые данные штрихкода Code128"},
        {Base64Attributes(u"Code128", "ab\x7F"), u"Недопустимые данные штрихкода Code128"},
        {Base64Attributes(u"QR", std::string(280, 'q')), u"Недопустимые данные штрихкода QR"},
        {Base64Attributes(u"QR", "ab\t"), u"Недопустимые данные штрихкода QR"},
        {Base64Attributes(u"QR", std::string("a\0b", 3)), u"Недопустимые данные штрихкода QR"},
        {Base64Attributes(u"QR", "ab\x7F"), u"Недопустимые данные штрихкода QR"},
        {Base64Attributes(u"PDF417", std::string(401, 'p')),
         u"Недопустимые данные штрихкода PDF417"},
        {Base64Attributes(u"PDF417", "\x1F\x41\x42"), u"Недопустимые данные штрихкода PDF417"},
        {TextAttributes(u"EAN13", u""), u"Недопустимые данные штрихкода EAN13"},
        {TextAttributes(u"QR", u""), u"Недопустимые данные штрихкода QR"},
        {TextAttributes(u"Code128", u"Чек 12"), u"Недопустимые данные штрихкода Code128"},
        {TextAttributes(u"EAN8", u"1234567A"), u"Недопустимые данные штрихкода EAN8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureOfElement(c.attributes), c.message) << Utf8(c.attributes);
}

TEST(CompileBarcode, ReportsFaultsInTheOrderOfTheSteps) {
    struct Case {
        std::u16string attributes;
        std::u16string message;
    };
    // As base64 this is well-formed and decodes to 3072 zero bytes, so at exactly 4096 characters
    // it gets past decoding and fails only as QR data. With "AAAA" added it is still well-formed
    // at 4100 characters, which leaves the length limit as the only ground for refusal.
    const std::u16string longest(4096, u'A');
    // Several elements have two faults so that the order shows: an unknown type with bad base64 is
    // reported for the base64. Attribute names are case-sensitive, so a lowercase "type" does not
    // select the base64 form and the missing BarcodeType is reported. For the limit, 4092 letters
    // and two CR LF references make 4096 characters and are decoded, while one more blank makes
    // 4097 and is refused.
    const Case cases[] = {
        // Attributes first.
        {u"", u"В XML отсутствует атрибут BarcodeType"},
        {u"Barcode=\"123\"", u"В XML отсутствует атрибут BarcodeType"},
        {u"BarcodeType=\"QR\"", u"В XML отсутствует атрибут Barcode"},
        {u"Type=\"QR\" BarcodeType=\"QR\" Barcode=\"abc\"",
         u"В XML отсутствует атрибут ValueBase64"},
        {u"type=\"QR\" ValueBase64=\"YWJj\"", u"В XML отсутствует атрибут BarcodeType"},
        // Then the value, before the type is looked up.
        {u"Type=\"Aztec\" ValueBase64=\"not base64\"", std::u16string(kBadBase64)},
        {u"Type=\"QR\" ValueBase64=\"\"", std::u16string(kBadBase64)},
        {u"Type=\"QR\" ValueBase64=\"" + longest + u"A\"", std::u16string(kBadBase64)},
        {u"Type=\"QR\" ValueBase64=\"" + longest + u"AAAA\"", std::u16string(kBadBase64)},
        {u"Type=\"QR\" ValueBase64=\"YWJj&#160;\"", std::u16string(kBadBase64)},
        {u"Type=\"QR\" ValueBase64=\"&#13;&#10; &#9;\"", std::u16string(kBadBase64)},
        // The limit counts the text as given, white space included.
        {u"Type=\"QR\" ValueBase64=\"" + longest.substr(4) + u"\r\n\r\n" + u"\"",
         u"Недопустимые данные штрихкода QR"},
        {u"Type=\"QR\" ValueBase64=\"" + longest.substr(4) + u"&#13;&#10;&#13;&#10;" + u"\"",
         u"Недопустимые данные штрихкода QR"},
        {u"Type=\"QR\" ValueBase64=\"" + longest.substr(4) + u"&#13;&#10;&#13;&#10; " + u"\"",
         std::u16string(kBadBase64)},
        {u"BarcodeType=\"Aztec\" Barcode=\"a&#9;b\"", u"Недопустимый управляющий символ в тексте"},
        {u"BarcodeType=\"QR\" Barcode=\"a&#9;bc\"", u"Недопустимый управляющий символ в тексте"},
        {u"BarcodeType=\"Aztec\" Barcode=\"naïve\"",
         u"В документе есть символы, которых нет в кодировке ЗОРМ"},
        // Then the type, compared without regard to Latin case only.
        {u"Type=\"\" ValueBase64=\"YWJj\"", u"ЗОРМ не поддерживает печать штрихкода "},
        {u"Type=\"Aztec\" ValueBase64=\"YWJj\"", u"ЗОРМ не поддерживает печать штрихкода Aztec"},
        {u"Type=\" QR\" ValueBase64=\"YWJj\"", u"ЗОРМ не поддерживает печать штрихкода  QR"},
        {u"Type=\"EAN-13\" ValueBase64=\"YWJj\"", u"ЗОРМ не поддерживает печать штрихкода EAN-13"},
        {u"BarcodeType=\"Code\u0405\u0405\" Barcode=\"abc\"",
         u"ЗОРМ не поддерживает печать штрихкода Code\u0405\u0405"},
        {u"Type=\"EAN\" ValueBase64=\"YWJj\"", u"ЗОРМ не поддерживает печать штрихкода EAN"},
        // Then the length.
        {u"Type=\"QR\" ValueBase64=\"" + longest + u"\"", u"Недопустимые данные штрихкода QR"},
    };
    // Whole messages are compared, so the type is seen to be quoted untrimmed: an empty one leaves
    // the message ending in a blank, and " QR" produces two blanks in a row.
    for (const Case& c : cases)
        EXPECT_EQ(FailureOfElement(c.attributes), c.message) << Utf8(c.attributes);
}

}  // namespace
}  // namespace quorin

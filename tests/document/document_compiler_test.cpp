#include "document/document_compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "document_test_support.h"
#include "support/document_cases.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::BarcodeCommand;
using testing::Compile;
using testing::FailureOf;
using testing::PositionsDocument;
using testing::TextLine;
using testing::Utf16;
using testing::Utf8;

constexpr std::u16string_view kMissingSections = u"В документе нужна секция Document/Positions";
constexpr std::u16string_view kTextOutsideAttribute =
    u"Текст документа должен находиться в атрибуте Text";

std::u16string InvalidElement(std::u16string_view name) {
    return u"Недопустимый элемент документа: " + std::u16string(name);
}

TEST(CompileDocument, CompilesAcceptedDocuments) {
    struct Case {
        std::u16string document;
        uint32_t width;
        PrintJob job;
    };
    const Case cases[] = {
        {u"<Document><Positions/></Document>", 48, {}},
        {u"<Document><Positions></Positions></Document>", 48, {}},
        {PositionsDocument(u"<TextString Text=\"\"/>"), 48, {TextLine(" ")}},
        {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         u"<!-- till 3 -->\n"
         u"<?till-hint keep?>\n"
         u"<Document Version=\"2\" xmlns=\"urn:any\">\n"
         u"  <Positions Count=\"2\">\n"
         u"    <TextString Text=\"Hello\" Bold=\"1\">\n    </TextString>\n"
         u"    <!-- a comment between positions -->\n"
         u"    <Barcode Type=\"EAN8\" ValueBase64=\"OTYzODUwNzQ=\" Height=\"80\"></Barcode>\n"
         u"  </Positions>\n"
         u"</Document>\n",
         48,
         {TextLine("Hello"), BarcodeCommand('1', "96385074")}},
        {u"\uFEFF<Document><Positions><TextString Text=\"Ok\"/></Positions></Document>",
         48,
         {TextLine("Ok")}},
        {PositionsDocument(u"<Barcode BarcodeType=\"QR\" Barcode=\"first\"/>"
                           u"<TextString Text=\"middle\"/>"
                           u"<Barcode Type=\"ean13\" ValueBase64=\"NDg3MDIwNzMxMDA3NQ==\"/>"),
         4,
         {BarcodeCommand('4', "first"), TextLine("midd"), TextLine("le"),
          BarcodeCommand('2', "4870207310075")}},
        {PositionsDocument(u"<TextString Text=\"one&#10;two\"/><TextString Text=\"same\nline\"/>"),
         48,
         {TextLine("one"), TextLine("two"), TextLine("same line")}},
        {u"<r:Document xmlns:r=\"urn:receipt\"><r:Positions>"
         u"<r:TextString Text=\"Сәлем\"/></r:Positions></r:Document>",
         48,
         {TextLine("\xD1\x9A\xEB\xE5\xEC")}},
        {PositionsDocument(u"<TextString Text=\"x\" Unknown=\"\x7F\"/>"), 48, {TextLine("x")}},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.document, c.width), c.job) << Utf8(c.document);
}

TEST(CompileDocument, RefusesDocumentsOutsideTheGrammar) {
    struct Case {
        std::u16string document;
        std::u16string message;
    };
    const Case cases[] = {
        {u"<?xml version=\"1.0\"?>", std::u16string(kMissingSections)},
        {u"<!-- nothing to print -->", std::u16string(kMissingSections)},
        {u" \r\n\t ", std::u16string(kMissingSections)},
        {u"<Document/>", std::u16string(kMissingSections)},
        {u"<Document><!-- <Positions/> --></Document>", std::u16string(kMissingSections)},
        {u"<document><Positions/></document>", InvalidElement(u"document")},
        {u"<Positions/>", InvalidElement(u"Positions")},
        {u"<Receipt><Positions/></Receipt>", InvalidElement(u"Receipt")},
        {u"<Document><Positions/><Positions/></Document>", InvalidElement(u"Positions")},
        {u"<Document><positions/></Document>", InvalidElement(u"positions")},
        {u"<Document><TextString Text=\"x\"/><Positions/></Document>",
         InvalidElement(u"TextString")},
        {u"<Document><Positions/><Barcode Type=\"QR\" ValueBase64=\"YWJj\"/></Document>",
         InvalidElement(u"Barcode")},
        {PositionsDocument(u"<TextString Text=\"a\"><b/></TextString>"), InvalidElement(u"b")},
        {PositionsDocument(u"<Barcode Type=\"QR\" ValueBase64=\"YWJj\"><Extra/></Barcode>"),
         InvalidElement(u"Extra")},
        {PositionsDocument(u"<Positions/>"), InvalidElement(u"Positions")},
        {PositionsDocument(u"<Document/>"), InvalidElement(u"Document")},
        {PositionsDocument(u"<Textstring Text=\"a\"/>"), InvalidElement(u"Textstring")},
        {PositionsDocument(u"<TextString Text=\"1\"/><TextString Text=\"2\"/>"
                           u"<TextString Text=\"3\"/><Note Text=\"4\"/>"),
         InvalidElement(u"Note")},
        {u"<Document>x<Positions/></Document>", std::u16string(kTextOutsideAttribute)},
        {PositionsDocument(u"  total  "), std::u16string(kTextOutsideAttribute)},
        {PositionsDocument(u"<TextString Text=\"a\">b</TextString>"),
         std::u16string(kTextOutsideAttribute)},
        {PositionsDocument(u"<TextString Text=\"a\"><![CDATA[]]></TextString>"),
         std::u16string(kTextOutsideAttribute)},
        {u"<Document><![CDATA[ ]]><Positions/></Document>", std::u16string(kTextOutsideAttribute)},
        {u"<Document><Positions/>&#32;x</Document>", std::u16string(kTextOutsideAttribute)},
        {PositionsDocument(u"<TextString/>"), u"В XML отсутствует атрибут Text"},
        {PositionsDocument(u"<TextString text=\"lower\"/>"), u"В XML отсутствует атрибут Text"},
        {PositionsDocument(u"<TextString Text=\"rub out&#127;\"/>"),
         u"Недопустимый управляющий символ в тексте"},
        {PositionsDocument(u"<TextString Text=\"Grüße\"/>"),
         u"В документе есть символы, которых нет в кодировке ЗОРМ"},
        {PositionsDocument(u"<Barcode Type=\"Aztec\" ValueBase64=\"YWJj\"/>"),
         u"ЗОРМ не поддерживает печать штрихкода Aztec"},
        {PositionsDocument(u"<Barcode BarcodeType=\"EAN8\" Barcode=\"123\"/>"),
         u"Недопустимые данные штрихкода EAN8"},
        // Names from the document are quoted by their first 64 characters and an ellipsis.
        {PositionsDocument(u"<" + std::u16string(64, u'N') + u"/>"),
         InvalidElement(std::u16string(64, u'N'))},
        {PositionsDocument(u"<" + std::u16string(100000, u'N') + u"/>"),
         InvalidElement(std::u16string(64, u'N') + u"…")},
        {PositionsDocument(u"<Barcode Type=\"" + std::u16string(100000, u'Q') +
                           u"\" ValueBase64=\"YWJj\"/>"),
         u"ЗОРМ не поддерживает печать штрихкода " + std::u16string(64, u'Q') + u"…"},
        {PositionsDocument(u"<Barcode BarcodeType=\"" + std::u16string(65, u'Q') +
                           u"\" Barcode=\"123\"/>"),
         u"ЗОРМ не поддерживает печать штрихкода " + std::u16string(64, u'Q') + u"…"},
        {u"<!DOCTYPE Document><Document><Positions/></Document>", u"Ошибка чтения XML (-35)"},
        {u"<Document><Positions><TextString Text=\"a\"/></Document>", u"Ошибка чтения XML (-7)"},
        {u"", u"Некорректная кодировка XML"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureOf([&] { Compile(c.document); }), c.message) << Utf8(c.document);
    }
}

TEST(CompileDocument, TheFirstFaultInDocumentOrderWins) {
    for (const testing::DocumentCase& c : testing::kEarlierFaultThenMalformation) {
        EXPECT_EQ(FailureOf([&] { Compile(c.document); }), c.message) << c.what;
    }
    // The other way round, the malformation is met first and the parser's code is reported.
    struct Case {
        std::u16string document;
        std::u16string message;
    };
    const Case malformedFirst[] = {
        {u"<Document></Positions><Foo/></Document>", u"Ошибка чтения XML (-7)"},
        {u"<Document><Positions><TextString Text=\"a\" Text=\"b\"/><Foo/>",
         u"Ошибка чтения XML (-8)"},
        {u"<Document>&undefined;text</Document>", u"Ошибка чтения XML (-11)"},
    };
    for (const Case& c : malformedFirst) {
        EXPECT_EQ(FailureOf([&] { Compile(c.document); }), c.message) << Utf8(c.document);
    }
}

// What a tool reads to show where a document fails: the element the walk stopped on, counted
// with its kind, and whether it stopped inside that element or after it.
TEST(CompileDocument, FollowsTheWalkToTheElementItStopsOn) {
    struct Case {
        const char* name;
        std::u16string document;
        DocumentPlace expected;
    };
    const Case cases[] = {
        {"in the third TextString",
         PositionsDocument(u"<TextString Text=\"a\"/><Barcode BarcodeType=\"EAN8\" "
                           u"Barcode=\"12345670\"/><TextString Text=\"b\"/><TextString "
                           u"Text=\"ü\"/>"),
         {6, 3, 1, true, u"TextString"}},
        {"in the second Barcode",
         PositionsDocument(u"<Barcode BarcodeType=\"EAN8\" Barcode=\"12345670\"/><Barcode "
                           u"BarcodeType=\"EAN8\" Barcode=\"1\"/>"),
         {4, 0, 2, true, u"Barcode"}},
        {"an element of no position",
         PositionsDocument(u"<TextString Text=\"a\"/><Line/>"),
         {4, 1, 0, true, u""}},
        {"text after an element",
         PositionsDocument(u"<TextString Text=\"a\"/>x"),
         {3, 1, 0, false, u"TextString"}},
    };
    for (const Case& c : cases) {
        DocumentPlace place;
        EXPECT_THROW(CompileDocument(c.document, 48, &place), DriverError) << c.name;
        EXPECT_EQ(place.elements, c.expected.elements) << c.name;
        EXPECT_EQ(place.textStrings, c.expected.textStrings) << c.name;
        EXPECT_EQ(place.barcodes, c.expected.barcodes) << c.name;
        EXPECT_EQ(place.inElement, c.expected.inElement) << c.name;
        EXPECT_EQ(place.position, c.expected.position) << c.name;
    }
}

TEST(CompileDocument, AnEncodingDeclarationChangesNothing) {
    for (const testing::PrintedDocument& c : testing::kEncodingDeclarations) {
        EXPECT_EQ(Compile(c.document), (PrintJob{TextLine(testing::kSalemBytes)})) << c.what;
    }
}

TEST(CompileDocument, Base64WrappedByTheHostsEncoderPrints) {
    for (const testing::PrintedDocument& c : testing::kWrappedBase64) {
        EXPECT_EQ(Compile(c.document), (PrintJob{BarcodeCommand('4', testing::kPaymentLink)}))
            << c.what;
    }
}

TEST(CompileDocument, ElementsDeeperThanAPositionFailOnTheirName) {
    std::u16string deep = u"<Document><Positions><TextString Text=\"a\">";
    for (int level = 0; level < 20; ++level) deep += u"<level>";
    for (int level = 0; level < 20; ++level) deep += u"</level>";
    deep += u"</TextString></Positions></Document>";
    EXPECT_EQ(FailureOf([&] { Compile(deep); }), InvalidElement(u"level"));
}

TEST(CompileDocument, WidthCutsTextButNotBarcodes) {
    const std::u16string document = PositionsDocument(
        u"<TextString Text=\"ABCDEFG\"/><Barcode BarcodeType=\"Code128\" Barcode=\"ABCDEFG\"/>");
    EXPECT_EQ(Compile(document, 3), (PrintJob{TextLine("ABC"), TextLine("DEF"), TextLine("G"),
                                              BarcodeCommand('3', "ABCDEFG")}));
    EXPECT_EQ(Compile(document, 200),
              (PrintJob{TextLine("ABCDEFG"), BarcodeCommand('3', "ABCDEFG")}));
}

std::u16string ReadExample(const std::string& name) {
    std::ifstream file(std::string(QUORIN_EXAMPLES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::ostringstream content;
    content << file.rdbuf();
    return Utf16(content.str());
}

// The sample receipt is laid out for the printer: one command per TextString, none cut.
TEST(Examples, ReceiptCompilesAtFortyEightColumnsWithoutCuttingALine) {
    const PrintJob job = Compile(ReadExample("receipt.xml"), 48);
    ASSERT_EQ(job.size(), 18u);
    for (size_t i = 0; i < job.size(); ++i) {
        if (job[i].command != 42) continue;
        const std::string_view text = job[i].data.substr(0, job[i].data.find('\t'));
        EXPECT_LE(text.size(), 48u) << i;
    }
    EXPECT_EQ(job[0],
              TextLine("\xD2\xCE\xCE \xAB\xC1\xE5\xF0\xE5\xEA\xE5 \xCC\xE0\xF0\xEA\xE5\xF2\xBB"));
    EXPECT_EQ(job[3], TextLine(" "));
    EXPECT_EQ(job[5].data.substr(0, 9), "\xCA\xE0\xF1\xF1\xE8\xF0: \x8A");
    EXPECT_EQ(job[10], TextLine(std::string(38, ' ') + "1 x 615,00"));
    EXPECT_EQ(job[12], TextLine("\xC8\xD2\xCE\xC3\xCE:" + std::string(34, ' ') + "1 795,00"));
    EXPECT_EQ(job[15], BarcodeCommand('2', "4870207310075"));
    EXPECT_EQ(job[16], BarcodeCommand('4', "https://check.example.kz/r?n=000487&s=1795.00"));
}

// Breaks written as character references and a line longer than the printer, on purpose.
TEST(Examples, LineBreaksExampleBreaksAndCutsWhereItSays) {
    const PrintJob job = Compile(ReadExample("line-breaks.xml"), 48);
    ASSERT_EQ(job.size(), 7u);
    EXPECT_EQ(job[0], TextLine("\xCF\xE5\xF0\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0"));
    EXPECT_EQ(job[1], TextLine("\xC2\xF2\xEE\xF0\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0"));
    EXPECT_EQ(job[2], TextLine("\xC8\xD2\xCE\xC3\xCE:"));
    EXPECT_EQ(job[3], TextLine("1 795,00"));
    EXPECT_EQ(job[4].data.size(), 48u + 11u);
    EXPECT_EQ(job[5].data.size(), 17u + 11u);
    EXPECT_EQ(job[6], TextLine("\xCD\xE0\xEB\xE8\xF7\xED\xFB\xEC\xE8: 2 000,00"));
}

TEST(Examples, PaymentSlipCarriesTheQrBytesUnchanged) {
    const PrintJob job = Compile(ReadExample("qr-payment.xml"), 32);
    ASSERT_EQ(job.size(), 7u);
    EXPECT_EQ(job[5], BarcodeCommand('4',
                                     "PAY:2024-0117;12500.00;\xD0\x98\xD0\x9F "
                                     "\xD0\xA1\xD0\xB5\xD0\xB9\xD1\x82\xD2\x9B\xD0\xB0\xD0"
                                     "\xBB\xD0\xB8"));
}

TEST(Examples, BadDocumentIsRefused) {
    EXPECT_EQ(FailureOf([&] { Compile(ReadExample("bad-document.xml")); }),
              u"Недопустимые данные штрихкода Code128");
}

}  // namespace
}  // namespace quorin

// Documents a hostile or careless host may send: the largest text accepted, and attribute values
// of a megabyte and more. Each ends in a job or in its one message; what they cost in time and
// memory is measured by the benchmarks.
#include <gtest/gtest.h>

#include <string>

#include "document/document_compiler.h"
#include "document/document_reader.h"
#include "document_test_support.h"
#include "support/document_samples.h"

namespace quorin {
namespace {

using testing::BarcodeCommand;
using testing::Compile;
using testing::FailureOf;
using testing::PositionsDocument;
using testing::ReceiptBlock;
using testing::ReceiptBlocksIn;
using testing::ReceiptDocumentOfLength;
using testing::TextLine;

constexpr size_t kMegabyte = 1024 * 1024;

TEST(HostileDocuments, TheLargestReceiptCompilesWholeAndOneUnitMoreIsRefused) {
    const std::u16string largest = ReceiptDocumentOfLength(kMaxDocumentCodeUnits);
    ASSERT_EQ(largest.size(), 4194304u);
    const PrintJob job = Compile(largest, 48);
    ASSERT_EQ(job.size(), ReceiptBlocksIn(largest.size()) * ReceiptBlock::kCommandsAt48);
    EXPECT_EQ(job[3], TextLine("\xC8\xD2\xCE\xC3\xCE: 1 795,00"));
    EXPECT_EQ(job[5], BarcodeCommand('2', "4870207310075"));
    EXPECT_EQ(job.back(), BarcodeCommand('4', "https://check.example.kz/r?n=000487&s=1795.00"));

    const std::u16string tooLarge = ReceiptDocumentOfLength(kMaxDocumentCodeUnits + 1);
    EXPECT_EQ(FailureOf([&] { Compile(tooLarge); }), u"Слишком большой XML-документ");
}

TEST(HostileDocuments, AMegabyteTextIsCutIntoLinesOfTheWidth) {
    const std::u16string text(kMegabyte, u'Ж');
    const PrintJob job = Compile(PositionsDocument(u"<TextString Text=\"" + text + u"\"/>"), 48);
    ASSERT_EQ(job.size(), (kMegabyte + 47) / 48);
    EXPECT_EQ(job.front(), TextLine(std::string(48, '\xC6')));
    EXPECT_EQ(job.back(), TextLine(std::string(kMegabyte % 48, '\xC6')));
}

TEST(HostileDocuments, MegabyteAttributeValuesEndInTheirOwnMessages) {
    const std::u16string megabyte(kMegabyte, u'A');
    struct Case {
        std::u16string positions;
        std::u16string message;
    };
    const Case cases[] = {
        {u"<Barcode Type=\"QR\" ValueBase64=\"" + megabyte + u"\"/>",
         u"Некорректный ValueBase64 штрихкода"},
        {u"<Barcode BarcodeType=\"QR\" Barcode=\"" + megabyte + u"\"/>",
         u"Недопустимые данные штрихкода QR"},
        // A name is quoted by its first 64 characters and an ellipsis, not whole.
        {u"<Barcode Type=\"" + megabyte + u"\" ValueBase64=\"YWJj\"/>",
         u"ЗОРМ не поддерживает печать штрихкода " + megabyte.substr(0, 64) + u"…"},
        {u"<TextString Text=\"" + megabyte + u"&#127;\"/>",
         u"Недопустимый управляющий символ в тексте"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureOf([&] { Compile(PositionsDocument(c.positions)); }), c.message);
    }
}

TEST(HostileDocuments, AMegabyteAttributeNobodyReadsChangesNothing) {
    const std::u16string document =
        u"<Document Note=\"" + std::u16string(kMegabyte, u'x') +
        u"\"><Positions><TextString Text=\"ok\"/></Positions></Document>";
    EXPECT_EQ(Compile(document), (PrintJob{TextLine("ok")}));
}

// The size limit counts code units, so one value may take up to three bytes per unit in UTF-8;
// the parser reads the host's UTF-16 as it is, and one value as long as the whole limit allows
// is read and printed like any other.
TEST(HostileDocuments, OneValueAsLongAsTheLimitAllowsIsPrinted) {
    const std::u16string head = u"<Document><Positions><TextString Text=\"";
    const std::u16string tail = u"\"/></Positions></Document>";
    const std::u16string largest =
        head + std::u16string(kMaxDocumentCodeUnits - head.size() - tail.size(), u'№') + tail;
    ASSERT_EQ(largest.size(), kMaxDocumentCodeUnits);
    const size_t characters = largest.size() - head.size() - tail.size();
    const PrintJob job = Compile(largest, 200);
    ASSERT_EQ(job.size(), (characters + 199) / 200);
    EXPECT_EQ(job.front(), TextLine(std::string(200, '\xB9')));
    EXPECT_EQ(job.back(), TextLine(std::string(characters % 200, '\xB9')));
}

}  // namespace
}  // namespace quorin

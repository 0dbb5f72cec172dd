/*
 * Checks that a document the driver would refuse is explained by a place a person can find.
 * FindDocumentFault returns nothing for a good document; otherwise it gives the driver's message
 * and a place worded from the chosen Words table. The place is as exact as the fault allows: the
 * character itself, the start of its element, or the last element before broken XML.
 */
#include "document_fault.h"

#include <gtest/gtest.h>

#include <string>

#include "common/unicode_text.h"

namespace quorin::hostcli {
namespace {

// The conversion result is dereferenced unchecked, so the literals passed in must be valid UTF-8.
std::u16string Text(std::string_view utf8) { return *Utf8ToUtf16(utf8, nullptr); }

// A tab and a line feed written as a reference are both accepted in text, unlike the control
// character U+007F in the next test.
TEST(FindDocumentFault, TakesWhatTheDriverTakes) {
    EXPECT_FALSE(
        FindDocumentFault(Text("<Document><Positions><TextString Text=\"Чек\tитог&#10;1\"/>"
                               "<Barcode Type=\"EAN13\" "
                               "ValueBase64=\"NDg3MDIwNzMxMDA3NQ==\"/></Positions></Document>"),
                          kEnglishWords));
}

TEST(FindDocumentFault, NamesTheLineColumnElementAndCharacterOfTheFault) {
    struct Case {
        const char* name;
        std::string document;
        std::string message;
        std::string place;
    };
    // Lines and columns count from 1. In the first case two spaces, the tag name and Text=" fill
    // columns 1 to 20, M is 21 and ü is 22. A named element is numbered among those of its own
    // name, but the misplaced Line among all elements: Document, Positions, TextString, Line make
    // it number 4.
    const Case cases[] = {
        {"a character the code page lacks, written as itself",
         "<Document>\n <Positions>\n  <TextString Text=\"a\"/>\n  <TextString Text=\"b\"/>\n"
         "  <TextString Text=\"Müsli\"/>\n </Positions>\n</Document>",
         "В документе есть символы, которых нет в кодировке ЗОРМ",
         "line 5, column 22: TextString number 3: the character \"ü\" (U+00FC) is not in the "
         "printer's code page 1251"},
        {"the same written as a reference: the place of its element",
         "<Document><Positions>\n<TextString Text=\"M&#252;sli\"/></Positions></Document>",
         "В документе есть символы, которых нет в кодировке ЗОРМ",
         "line 2, column 1: TextString number 1: the character \"ü\" (U+00FC) is not in the "
         "printer's code page 1251"},
        {"outside the basic plane",
         "<Document><Positions><TextString Text=\"x😀\"/></Positions></Document>",
         "В документе есть символы, которых нет в кодировке ЗОРМ",
         "line 1, column 41: TextString number 1: the character \"😀\" (U+1F600) is not in the "
         "printer's code page 1251"},
        {"a control character",
         "<Document><Positions><TextString Text=\"a&#127;\"/></Positions></Document>",
         "Недопустимый управляющий символ в тексте",
         "line 1, column 22: TextString number 1: the control character U+007F cannot be "
         "printed"},
        {"a barcode's value",
         "<Document><Positions><TextString Text=\"a\"/>\n<Barcode BarcodeType=\"EAN13\" "
         "Barcode=\"12345\"/><Barcode BarcodeType=\"EAN8\" Barcode=\"1234\"/></Positions>"
         "</Document>",
         "Недопустимые данные штрихкода EAN13",
         "line 2, column 1: Barcode number 1: its value is \"12345\""},
        {"an element out of place",
         "<Document><Positions><TextString Text=\"a\"/><Line/></Positions></Document>",
         "Недопустимый элемент документа: Line", "line 1, column 44: element number 4"},
        {"malformed XML after an element",
         "<Document>\n<Positions>\n<TextString Text=\"a\"/>\n<TextString Text=\"b\"\n</Positions>"
         "</Document>",
         "", "the fault comes after the element at line 3, column 1"},
        {"no element at all", " ", "", "the fault comes before the document's first element"},
    };
    for (const Case& c : cases) {
        const auto fault = FindDocumentFault(Text(c.document), kEnglishWords);
        // Stops at the first document wrongly accepted, since the fault is dereferenced below.
        ASSERT_TRUE(fault) << c.name;
        // An empty message in the table means the text is not compared, not that the driver's
        // message is empty. Both malformed documents use this and check the place alone.
        if (!c.message.empty()) {
            EXPECT_EQ(Utf16ToUtf8ForDisplay(fault->message), c.message) << c.name;
        }
        EXPECT_EQ(fault->place, c.place) << c.name;
    }
}

}  // namespace
}  // namespace quorin::hostcli

/*
 * Builds the sample XML documents as UTF-16 strings in memory. The sized document is a fixed frame
 * with whole copies of one receipt block between its two halves, and both functions that deal with
 * it share one block count, so they cannot disagree. The entity document is put together level by
 * level in a loop.
 */
#include "support/document_samples.h"

#include <stdexcept>
#include <string_view>

namespace quorin::testing {

namespace {

constexpr std::u16string_view kHead =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document>\n  <Positions>\n";
constexpr std::u16string_view kTail = u"  </Positions>\n</Document>\n";

}  // namespace

const std::u16string& ReceiptBlock::Text() {
    static const std::u16string block =
        u"    <TextString Text=\"Молоко 3,2% 1 л          2 x 450,00 = 900,00\"/>\n"
        u"    <TextString Text=\"Йогурт питьевой клубничный «Ұлы дала» 0,5 л     1 x 615,00\"/>\n"
        u"    <TextString Text=\"ИТОГО:&#9;1 795,00&#13;&#10;Сдача:&#9;205,00\"/>\n"
        u"    <Barcode Type=\"EAN13\" ValueBase64=\"NDg3MDIwNzMxMDA3NQ==\"/>\n"
        u"    <Barcode BarcodeType=\"QR\" Barcode=\"https://check.example.kz/r?n=000487&amp;"
        u"s=1795.00\"/>\n";
    return block;
}

size_t ReceiptBlocksIn(size_t units) {
    const size_t frame = kHead.size() + kTail.size();
    if (units < frame) throw std::invalid_argument("document too short for its frame");
    // Division rounds down: a document of exactly the frame's length holds no block, and one unit
    // short of a second block still holds one.
    return (units - frame) / ReceiptBlock::Text().size();
}

std::u16string ReceiptDocumentOfLength(size_t units) {
    const size_t blocks = ReceiptBlocksIn(units);
    std::u16string text;
    text.reserve(units);
    text += kHead;
    for (size_t i = 0; i < blocks; ++i) text += ReceiptBlock::Text();
    text += kTail;
    // The text is never longer than requested here, so this only pads, by less than one block.
    text.resize(units, u' ');
    return text;
}

std::u16string EntityBomb() {
    std::u16string text = u"<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY e0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        // Level 1 refers to e0 and level 9 to e8. Each level multiplies by ten, so e2 stands for
        // 100 copies of e0 and e9 for 10^9. The names have room for one digit only.
        const std::u16string previous = u"&e" + std::u16string(1, u'0' + level - 1) + u";";
        text += u"<!ENTITY e" + std::u16string(1, u'0' + level) + u" \"";
        for (int copy = 0; copy < 10; ++copy) text += previous;
        text += u"\">";
    }
    return text + u"]><Document><Positions><TextString Text=\"&e9;\"/>&e9;</Positions></Document>";
}

}  // namespace quorin::testing

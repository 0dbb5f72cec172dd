/*
 * Builds the documents that the benchmarks feed to the compiler and the parsers: an example
 * receipt read from disk, receipts of a requested length, and hostile documents chosen by name.
 * The hostile ones are generated on each call, several of them sized from kMaxDocumentCodeUnits so
 * that they follow the limit when it changes. Conversions between UTF-8 and UTF-16 are here too.
 */
#include "sample_documents.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "common/unicode_text.h"
#include "document/document_reader.h"
#include "support/document_samples.h"

namespace quorin::bench {

namespace {

std::u16string FromUtf8(std::string_view utf8) {
    std::optional<std::u16string> text = Utf8ToUtf16(utf8);
    if (!text) throw std::invalid_argument("invalid UTF-8");
    return std::move(*text);
}

// Reserves the full length first, so the appends don't reallocate and hundreds of thousands of
// repeats stay cheap.
std::u16string Repeated(std::u16string_view head, std::u16string_view unit, size_t count,
                        std::u16string_view tail) {
    std::u16string text;
    text.reserve(head.size() + unit.size() * count + tail.size());
    text += head;
    for (size_t i = 0; i < count; ++i) text += unit;
    text += tail;
    return text;
}

}  // namespace

std::u16string SmallReceipt() {
    // The folder macro must expand to a string literal, since it is joined to the file name at
    // compile time.
    std::ifstream file(QUORIN_EXAMPLES_DIR "/receipt.xml", std::ios::binary);
    if (!file) throw std::runtime_error("examples/receipt.xml is missing");
    std::ostringstream content;
    content << file.rdbuf();
    return FromUtf8(content.str());
}

std::u16string ReceiptOfUnits(size_t units) { return testing::ReceiptDocumentOfLength(units); }

// Each name here needs a matching branch in HostileDocument, which throws on a name it doesn't
// know.
std::vector<std::string> HostileDocumentNames() {
    return {"dtd_nested_entities",         "external_entity",
            "one_unit_over_the_limit",     "largest_receipt",
            "nesting_half_a_million_deep", "megabyte_text_attribute",
            "megabyte_base64_attribute",   "megabyte_ignored_attribute",
            "invalid_utf16_at_the_end",    "largest_value_of_three_byte_characters"};
}

std::u16string HostileDocument(std::string_view name) {
    constexpr size_t kMegabyte = 1024 * 1024;
    const std::u16string open = u"<Document><Positions>";
    const std::u16string close = u"</Positions></Document>";
    if (name == "dtd_nested_entities") return testing::EntityBomb();
    if (name == "external_entity") {
        return u"<!DOCTYPE Document [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>"
               u"<Document><Positions><TextString Text=\"&secret;\"/></Positions></Document>";
    }
    if (name == "one_unit_over_the_limit") return ReceiptOfUnits(kMaxDocumentCodeUnits + 1);
    if (name == "largest_receipt") return ReceiptOfUnits(kMaxDocumentCodeUnits);
    if (name == "nesting_half_a_million_deep") {
        // The opening tags take 3 units each and the closing ones 4, so with the 44 units around
        // them the document has 3,500,044 and is well-formed.
        return Repeated(open, u"<a>", 500'000, u"") + Repeated(u"", u"</a>", 500'000, close);
    }
    if (name == "megabyte_text_attribute") {
        return open + u"<TextString Text=\"" + std::u16string(kMegabyte, u'Ж') + u"\"/>" + close;
    }
    if (name == "megabyte_base64_attribute") {
        // A run of 'A' is valid Base64, and 1,048,576 characters divide by four, so no padding is
        // needed; they decode to 786,432 bytes.
        return open + u"<Barcode Type=\"QR\" ValueBase64=\"" + std::u16string(kMegabyte, u'A') +
               u"\"/>" + close;
    }
    if (name == "megabyte_ignored_attribute") {
        return u"<Document Note=\"" + std::u16string(kMegabyte, u'x') +
               u"\"><Positions/></Document>";
    }
    if (name == "invalid_utf16_at_the_end") {
        std::u16string text = ReceiptOfUnits(kMaxDocumentCodeUnits);
        // Overwrites the final '>' with a high surrogate that has no partner, keeping the length
        // at the limit. A check that goes from the front meets it only after the whole text.
        text.back() = 0xD800;
        return text;
    }
    if (name == "largest_value_of_three_byte_characters") {
        // One value as long as the size limit allows, of characters that take three UTF-8 bytes.
        const std::u16string head = open + u"<TextString Text=\"";
        const std::u16string tail = u"\"/>" + close;
        // The head takes 39 units and the tail 26, so the value gets the limit less 65 and the
        // document lands exactly on the limit.
        return head + std::u16string(kMaxDocumentCodeUnits - head.size() - tail.size(), u'№') +
               tail;
    }
    throw std::invalid_argument("no such hostile document: " + std::string(name));
}

std::string Utf8(std::u16string_view message) { return Utf16ToUtf8ForDisplay(message); }

}  // namespace quorin::bench

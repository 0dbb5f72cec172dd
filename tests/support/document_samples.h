#pragma once

#include <cstddef>
#include <string>

namespace quorin::testing {

// One receipt position block of the sample documents: printed lines (one of them longer than 48
// columns, one holding line breaks), an EAN-13 in base64 and a QR code in text form.
struct ReceiptBlock {
    static const std::u16string& Text();
    // Commands one block compiles into at 48 columns.
    static constexpr size_t kCommandsAt48 = 7;
};

// A receipt document of exactly `units` UTF-16 code units: the document opens, as many whole
// receipt blocks as fit follow, the document closes, and spaces after the root element make up
// the rest. `units` must leave room for the frame of the document.
std::u16string ReceiptDocumentOfLength(size_t units);

// How many whole receipt blocks ReceiptDocumentOfLength(units) holds.
size_t ReceiptBlocksIn(size_t units);

// A document whose DTD nests entities nine levels deep, ten references a level: a reader that
// expanded them would build a billion units from a few hundred.
std::u16string EntityBomb();

}  // namespace quorin::testing

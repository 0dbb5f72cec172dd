#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/print_job.h"

namespace quorin {

// Where a walk of the document stood when it stopped, for a tool that shows where a fault is:
// the elements met so far in document order, the one it stopped on included, and how many of
// them were TextString and Barcode elements.
struct DocumentPlace {
    size_t elements = 0;
    size_t textStrings = 0;
    size_t barcodes = 0;
    // The walk stopped while it handled the last element met, rather than after it.
    bool inElement = false;
    // "TextString" or "Barcode" when the last element met is a position of the document, else
    // empty.
    std::u16string_view position;
};

// Checks a whole document against its grammar and compiles it; nothing is returned from a
// document that fails anywhere. `place`, when given, follows the walk.
PrintJob CompileDocument(std::u16string_view text, uint32_t lineWidth,
                         DocumentPlace* place = nullptr);

}  // namespace quorin

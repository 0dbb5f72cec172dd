#pragma once

#include <cstdint>
#include <string_view>

#include "document/print_job.h"

namespace quorin {

// Splits a TextString's text at line breaks and cuts each encoded line hard at `lineWidth`,
// appending one text-line command per piece.
void LayoutText(PrintJob& job, std::u16string_view text, uint32_t lineWidth);

}  // namespace quorin

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/print_job.h"

namespace quorin {

// Checks a whole document against its grammar and compiles it; nothing is returned from a
// document that fails anywhere.
PrintJob CompileDocument(std::u16string_view text, uint32_t lineWidth);

}  // namespace quorin

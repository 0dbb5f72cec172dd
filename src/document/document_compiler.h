#pragma once

#include <cstddef>
#include <cstdint>

#include "document/print_job.h"

namespace quorin {

// Checks a whole document against its grammar and compiles it; nothing is returned from a
// document that fails anywhere.
PrintJob CompileDocument(const char16_t* text, size_t length, uint32_t lineWidth);

}  // namespace quorin

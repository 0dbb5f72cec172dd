#pragma once

#include <string_view>

namespace quorin::platform {

// Ordinal comparison with case ignored, unit by unit (method and class names). Windows uses
// CompareStringOrdinal; POSIX maps each UTF-16 unit through a simple uppercase table that covers
// Latin, Greek and Cyrillic.
bool EqualsIgnoreCaseOrdinal(std::u16string_view left, std::u16string_view right);

}  // namespace quorin::platform

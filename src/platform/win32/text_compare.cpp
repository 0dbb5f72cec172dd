/*
 * Compares UTF-16 text with CompareStringOrdinal, TRUE asking it to ignore case.
 */
#include "platform/text_compare.h"

#include <windows.h>

namespace quorin::platform {

bool EqualsIgnoreCaseOrdinal(std::u16string_view left, std::u16string_view right) {
    // Explicit lengths are passed because a view needn't end in a null; a failed call returns 0
    // and so counts as unequal.
    return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(left.data()),
                                static_cast<int>(left.size()),
                                reinterpret_cast<const wchar_t*>(right.data()),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace quorin::platform

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorin {

// Document text to code page 1251 bytes, one byte per UTF-16 unit: sixteen Kazakh letters are
// replaced by Cyrillic letters the code page has, control characters are refused first, then any
// character without an exact place in the code page.
std::string EncodePrinterText(std::u16string_view text);

// The same written to `out`, which has room for one byte a unit of `text`, so that a command's
// data is encoded where it is sent from. On failure what was written is of no use.
void WritePrinterText(std::u16string_view text, char* out);

// A piece of a printed line written to `out`: at most `maxUnits` units of `text`, ending before a
// CR or LF, with each TAB printed as a blank instead of refused. Returns the number of units
// taken, one byte each. A control character is raised at once; a character the code page lacks
// clears `mapped`, for the caller to raise with FailUnmappedCharacter once the whole line has been
// seen. On failure what was written is of no use.
size_t WritePrintedPiece(std::u16string_view text, size_t maxUnits, char* out, bool& mapped);

// Raises the failure of a text holding a character the code page lacks.
[[noreturn]] void FailUnmappedCharacter();

}  // namespace quorin

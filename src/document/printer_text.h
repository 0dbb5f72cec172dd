#pragma once

#include <string>
#include <string_view>

namespace quorin {

// Document text to code page 1251 bytes, one byte per UTF-16 unit: sixteen Kazakh letters are
// replaced by Cyrillic letters the code page has, control characters are refused first, then any
// character without an exact place in the code page.
std::string EncodePrinterText(std::u16string_view text);

// The same into `bytes`, replacing what it held, so that a caller encoding line after line keeps
// one buffer. On failure `bytes` holds nothing of use.
void EncodePrinterText(std::u16string_view text, std::string& bytes);

// The same appended to `bytes`, with each TAB printed as a blank instead of refused: a printed line
// encoded straight into its command's data. On failure what was appended is of no use.
void AppendPrintedLine(std::u16string_view text, std::string& bytes);

}  // namespace quorin

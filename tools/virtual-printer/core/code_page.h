#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vprinter {

// The printer speaks single-byte code page 1251; everything a person reads (logs, the text
// rendering, the preview, the command line) is UTF-8.

// Decodes printer bytes to UTF-8. The one byte the code page leaves undefined (0x98) and control
// bytes are kept as they are so the caller can decide how to show them.
std::string Cp1251ToUtf8(std::string_view bytes);

// Unicode code point of one printer byte, or nothing for the undefined byte 0x98.
std::optional<char32_t> Cp1251CodePoint(unsigned char byte);

// Encodes UTF-8 text to printer bytes; nothing when the text is not valid UTF-8 or holds a
// character the code page lacks.
std::optional<std::string> Utf8ToCp1251(std::string_view text);

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace vprinter

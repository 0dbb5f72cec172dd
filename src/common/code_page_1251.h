#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin {

// The published Windows code page 1251, one table used by both builds so they encode alike.

// The character that a code page 1251 byte stands for.
char16_t Cp1251ToUnicode(uint8_t byte);

// The byte of an exactly mapped character; false when the code page has no such character
// (no best-fit substitutes).
bool UnicodeToCp1251(char16_t character, uint8_t& byte);

// Printer text to a wide string of the same number of characters.
std::u16string WidenCp1251(std::string_view text);

}  // namespace quorin

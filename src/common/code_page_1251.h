#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin {

// The published Windows code page 1251, one table used by both builds so they encode alike.

// ASCII and the Cyrillic block А..я, which lies in one run at 0xC0..0xFF, are most printed text
// and need no table: the byte of such a character, or false for any other character.
inline bool UnicodeToCp1251Direct(char16_t character, uint8_t& byte) {
    constexpr char16_t kCapitalA = 0x0410;
    constexpr char16_t kSmallYa = 0x044F;
    constexpr uint8_t kCapitalAByte = 0xC0;
    if (character < 0x80) {
        byte = static_cast<uint8_t>(character);
        return true;
    }
    if (character >= kCapitalA && character <= kSmallYa) {
        byte = static_cast<uint8_t>(kCapitalAByte + (character - kCapitalA));
        return true;
    }
    return false;
}

// The character that a code page 1251 byte stands for.
char16_t Cp1251ToUnicode(uint8_t byte);

// The byte of an exactly mapped character; false when the code page has no such character
// (no best-fit substitutes).
bool UnicodeToCp1251(char16_t character, uint8_t& byte);

// Printer text to a wide string of the same number of characters.
std::u16string WidenCp1251(std::string_view text);

}  // namespace quorin

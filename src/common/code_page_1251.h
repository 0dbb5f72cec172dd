#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin {

// The published Windows code page 1251, one table used by both builds so they encode alike.

// The Cyrillic block А..я lies in one run, which the code page has at 0xC0..0xFF.
inline constexpr char16_t kCyrillicCapitalA = 0x0410;
inline constexpr char16_t kCyrillicSmallYa = 0x044F;
inline constexpr uint8_t kCyrillicCapitalAByte = 0xC0;

// The byte of a letter А..я, which needs no table, or false for any other character. One
// subtraction and one comparison.
inline bool CyrillicLetterToCp1251(char16_t character, uint8_t& byte) {
    if (static_cast<char16_t>(character - kCyrillicCapitalA) >
        kCyrillicSmallYa - kCyrillicCapitalA) {
        return false;
    }
    byte = static_cast<uint8_t>(kCyrillicCapitalAByte + (character - kCyrillicCapitalA));
    return true;
}

// ASCII and the letters А..я are most printed text and need no table: the byte of such a
// character, or false for any other character.
inline bool UnicodeToCp1251Direct(char16_t character, uint8_t& byte) {
    if (character < 0x80) {
        byte = static_cast<uint8_t>(character);
        return true;
    }
    return CyrillicLetterToCp1251(character, byte);
}

// The character that a code page 1251 byte stands for.
char16_t Cp1251ToUnicode(uint8_t byte);

// The byte of an exactly mapped character; false when the code page has no such character
// (no best-fit substitutes).
bool UnicodeToCp1251(char16_t character, uint8_t& byte);

// Printer text to a wide string of the same number of characters.
std::u16string WidenCp1251(std::string_view text);

}  // namespace quorin

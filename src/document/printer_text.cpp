#include "document/printer_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/code_page_1251.h"
#include "common/driver_error.h"
#include "common/messages.h"

namespace quorin {

namespace {

// Kazakh letters the code page lacks, and the Cyrillic letters of the code page the printer
// prints in their place.
constexpr std::u16string_view kKazakhLetters = u"ӘәҒғҚқҢңӨөҰұҮүҺһ";
constexpr std::u16string_view kPrintedLetters = u"ЉљЃѓЌќЊњЄєЎўЇїЋћ";
static_assert(kKazakhLetters.size() == kPrintedLetters.size());

constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kDelete = 0x7F;

// Below this every character the code page has, and every Kazakh letter, is found in one table.
constexpr char16_t kTableEnd = 0x0500;

// The byte of a character outside ASCII and А..я, and whether the code page has one: the printed
// letter's byte for a Kazakh letter, the code page's own otherwise. Latin-1 signs and the rest of
// the Cyrillic block are looked up in a table made once from the code page; the few typographic
// characters above it are searched for.
bool ByteOfOtherCharacter(char16_t unit, uint8_t& byte) {
    if (unit >= kTableEnd) return UnicodeToCp1251(unit, byte);
    // 0 stands for no byte: no character at or above 0x80 has byte 0.
    static const std::array<uint8_t, kTableEnd> kBytes = [] {
        std::array<uint8_t, kTableEnd> bytes{};
        for (unsigned code = 0x80; code <= 0xFF; ++code) {
            const char16_t character = Cp1251ToUnicode(static_cast<uint8_t>(code));
            if (character < kTableEnd) bytes[character] = static_cast<uint8_t>(code);
        }
        for (size_t i = 0; i < kKazakhLetters.size(); ++i) {
            bytes[kKazakhLetters[i]] = bytes[kPrintedLetters[i]];
        }
        return bytes;
    }();
    byte = kBytes[unit];
    return byte != 0;
}

enum class Text { Whole, PrintedLine };

// Appends one byte a unit for at most `maxUnits` units of `text` and returns how many it took; a
// printed line ends before a CR or LF and prints a TAB as a blank. `mapped` is cleared when a
// character has no place in the code page; a control character is refused at once, so it is
// reported whichever fault comes first. No substitute is a control character.
template <Text kind>
size_t AppendText(std::u16string_view text, size_t maxUnits, std::string& bytes, bool& mapped) {
    const size_t units = std::min(text.size(), maxUnits);
    const size_t start = bytes.size();
    bytes.resize(start + units);
    char* out = bytes.data() + start;
    size_t i = 0;
    for (; i < units; ++i) {
        const char16_t unit = text[i];
        // Most printed text is printable ASCII or the Cyrillic block А..я, which lies in one run
        // at 0xC0..0xFF; each is one comparison.
        if (static_cast<char16_t>(unit - kFirstPrintable) < kDelete - kFirstPrintable) {
            out[i] = static_cast<char>(unit);
            continue;
        }
        uint8_t byte = 0;
        if (CyrillicLetterToCp1251(unit, byte)) {
            out[i] = static_cast<char>(byte);
            continue;
        }
        if constexpr (kind == Text::PrintedLine) {
            if (unit == u'\r' || unit == u'\n') break;
            if (unit == u'\t') {
                out[i] = ' ';
                continue;
            }
        }
        if (unit < kFirstPrintable || unit == kDelete) {
            throw DriverError(messages::kControlCharacter);
        }
        // Surrogates have no place in the code page, so a character outside the Basic
        // Multilingual Plane fails here like any other unmapped character.
        mapped &= ByteOfOtherCharacter(unit, byte);
        out[i] = static_cast<char>(byte);
    }
    bytes.resize(start + i);
    return i;
}

}  // namespace

void AppendPrinterText(std::u16string_view text, std::string& bytes) {
    // A character the code page lacks only fails the text once the whole of it has been seen.
    bool mapped = true;
    AppendText<Text::Whole>(text, text.size(), bytes, mapped);
    if (!mapped) FailUnmappedCharacter();
}

size_t AppendPrintedPiece(std::u16string_view text, size_t maxUnits, std::string& bytes,
                          bool& mapped) {
    return AppendText<Text::PrintedLine>(text, maxUnits, bytes, mapped);
}

void FailUnmappedCharacter() {
    throw DriverError(messages::kUnmappedCharacters);
}

std::string EncodePrinterText(std::u16string_view text) {
    std::string bytes;
    AppendPrinterText(text, bytes);
    return bytes;
}

}  // namespace quorin

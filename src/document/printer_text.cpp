#include "document/printer_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "common/code_page_1251.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "common/vector_lanes.h"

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

constexpr size_t kBlockUnits = 8;

// Writes the bytes of the longest run of whole blocks of eight units from the start of `text`
// (at most `units` units) that are all printable ASCII or the letters А..я, and returns the units
// it took. A block is read and written at once, in lanes of a vector register the compiler picks.
size_t WriteCommonRun(const char16_t* text, size_t units, char* out) {
    using Lanes = uint16_t __attribute__((vector_size(kBlockUnits * sizeof(char16_t))));
    using Bytes = uint8_t __attribute__((vector_size(kBlockUnits)));
    static_assert(sizeof(Lanes) == 2 * sizeof(uint64_t));
    // The same two runs as ByteOfUnit's first two tests, compared with in every lane at once.
    constexpr uint16_t kPrintableStart = kFirstPrintable;
    constexpr uint16_t kPrintables = kDelete - kFirstPrintable;
    constexpr uint16_t kCapitalA = kCyrillicCapitalA;
    constexpr uint16_t kLetters = kCyrillicSmallYa - kCyrillicCapitalA + 1;
    constexpr uint16_t kLetterShift = kCyrillicCapitalA - kCyrillicCapitalAByte;
    size_t i = 0;
    for (; i + kBlockUnits <= units; i += kBlockUnits) {
        Lanes block;
        std::memcpy(&block, text + i, sizeof block);
        const Lanes printable = (block - kPrintableStart) < kPrintables;
        const Lanes cyrillic = (block - kCapitalA) < kLetters;
        uint64_t all[2];
        const Lanes either = printable | cyrillic;
        std::memcpy(all, &either, sizeof all);
        if ((all[0] & all[1]) != UINT64_MAX) break;
        const Bytes bytes = __builtin_convertvector(block - (cyrillic & kLetterShift), Bytes);
        std::memcpy(out + i, &bytes, sizeof bytes);
    }
    return i;
}

enum class Text { Whole, PrintedLine };

// The byte of one unit, or false where a printed line ends (a CR or LF). A TAB in a printed line
// prints as a blank; `mapped` is cleared when a character has no place in the code page; a control
// character is refused at once, so it is reported whichever fault comes first. No substitute is a
// control character.
template <Text kind>
bool ByteOfUnit(char16_t unit, char& out, bool& mapped) {
    // Most printed text is printable ASCII or the Cyrillic block А..я, which lies in one run at
    // 0xC0..0xFF; each is one comparison.
    if (static_cast<char16_t>(unit - kFirstPrintable) < kDelete - kFirstPrintable) {
        out = static_cast<char>(unit);
        return true;
    }
    uint8_t byte = 0;
    if (CyrillicLetterToCp1251(unit, byte)) {
        out = static_cast<char>(byte);
        return true;
    }
    if constexpr (kind == Text::PrintedLine) {
        if (unit == u'\r' || unit == u'\n') return false;
        if (unit == u'\t') {
            out = ' ';
            return true;
        }
    }
    if (unit < kFirstPrintable || unit == kDelete) throw DriverError(messages::kControlCharacter);
    // Surrogates have no place in the code page, so a character outside the Basic Multilingual
    // Plane fails here like any other unmapped character.
    mapped &= ByteOfOtherCharacter(unit, byte);
    out = static_cast<char>(byte);
    return true;
}

// Writes one byte a unit for at most `maxUnits` units of `text` and returns how many it took; a
// printed line ends before a CR or LF. Runs of common characters go a block at a time, and the
// block that stops a run unit by unit.
template <Text kind>
size_t WriteText(std::u16string_view text, size_t maxUnits, char* out, bool& mapped) {
    const size_t units = std::min(text.size(), maxUnits);
    size_t i = 0;
    while (i < units) {
        if constexpr (kVectorLanes) i += WriteCommonRun(text.data() + i, units - i, out + i);
        const size_t blockEnd = std::min(i + kBlockUnits, units);
        for (; i < blockEnd; ++i) {
            if (!ByteOfUnit<kind>(text[i], out[i], mapped)) return i;
        }
    }
    return i;
}

}  // namespace

void WritePrinterText(std::u16string_view text, char* out) {
    // A character the code page lacks only fails the text once the whole of it has been seen.
    bool mapped = true;
    WriteText<Text::Whole>(text, text.size(), out, mapped);
    if (!mapped) FailUnmappedCharacter();
}

size_t WritePrintedPiece(std::u16string_view text, size_t maxUnits, char* out, bool& mapped) {
    return WriteText<Text::PrintedLine>(text, maxUnits, out, mapped);
}

void FailUnmappedCharacter() {
    throw DriverError(messages::kUnmappedCharacters);
}

std::string EncodePrinterText(std::u16string_view text) {
    std::string bytes(text.size(), '\0');
    WritePrinterText(text, bytes.data());
    return bytes;
}

}  // namespace quorin

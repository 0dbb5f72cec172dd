#include "document/printer_text.h"

#include <cstdint>

#include "common/code_page_1251.h"
#include "common/driver_error.h"

namespace quorin {

namespace {

// Kazakh letters the code page lacks, and the Cyrillic letters of the code page the printer
// prints in their place.
constexpr std::u16string_view kKazakhLetters = u"ӘәҒғҚқҢңӨөҰұҮүҺһ";
constexpr std::u16string_view kPrintedLetters = u"ЉљЃѓЌќЊњЄєЎўЇїЋћ";
static_assert(kKazakhLetters.size() == kPrintedLetters.size());

// Most printed text is ASCII or the Cyrillic block А..я, which lies in one run at 0xC0..0xFF;
// only other characters need the code page's table.
constexpr char16_t kCapitalA = 0x0410;
constexpr char16_t kSmallYa = 0x044F;
constexpr uint8_t kCapitalAByte = 0xC0;

constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kDelete = 0x7F;

// Every letter of the first row lies in this range, so most text skips the search.
constexpr char16_t kFirstKazakhLetter = 0x0492;
constexpr char16_t kLastKazakhLetter = 0x04E9;

char16_t SubstituteLetter(char16_t unit) {
    if (unit < kFirstKazakhLetter || unit > kLastKazakhLetter) return unit;
    const size_t position = kKazakhLetters.find(unit);
    return position == std::u16string_view::npos ? unit : kPrintedLetters[position];
}

enum class Tab { Refused, AsBlank };

// Appends one byte per unit of `text`; false when a character has no place in the code page. A
// control character is refused at once, so it is reported whichever fault comes first. No
// substitute is a control character.
template <Tab tab>
bool AppendText(std::u16string_view text, std::string& bytes) {
    const size_t start = bytes.size();
    bytes.resize(start + text.size());
    char* out = bytes.data() + start;
    bool unmapped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if constexpr (tab == Tab::AsBlank) {
            if (unit == u'\t') unit = u' ';
        }
        if (unit < kFirstPrintable || unit == kDelete) {
            throw DriverError(u"Недопустимый управляющий символ в тексте");
        }
        // Surrogates have no place in the code page, so a character outside the Basic
        // Multilingual Plane fails here like any other unmapped character.
        uint8_t byte = 0;
        if (unit < 0x80) {
            byte = static_cast<uint8_t>(unit);
        } else if (unit >= kCapitalA && unit <= kSmallYa) {
            byte = static_cast<uint8_t>(kCapitalAByte + (unit - kCapitalA));
        } else {
            unmapped |= !UnicodeToCp1251(SubstituteLetter(unit), byte);
        }
        out[i] = static_cast<char>(byte);
    }
    return !unmapped;
}

}  // namespace

void AppendPrinterText(std::u16string_view text, std::string& bytes) {
    // A character the code page lacks only fails the text once the whole of it has been seen.
    if (!AppendText<Tab::Refused>(text, bytes)) FailUnmappedCharacter();
}

bool AppendPrintedPiece(std::u16string_view text, std::string& bytes) {
    return AppendText<Tab::AsBlank>(text, bytes);
}

void FailUnmappedCharacter() {
    throw DriverError(u"В документе есть символы, которых нет в кодировке ЗОРМ");
}

std::string EncodePrinterText(std::u16string_view text) {
    std::string bytes;
    AppendPrinterText(text, bytes);
    return bytes;
}

}  // namespace quorin

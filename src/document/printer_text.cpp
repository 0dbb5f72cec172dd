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

}  // namespace

std::string EncodePrinterText(std::u16string_view text) {
    // No substitute is a control character, so the whole text is checked for them before any
    // character is looked up: a control character is reported whichever fault comes first.
    for (char16_t unit : text) {
        if (unit < kFirstPrintable || unit == kDelete) {
            throw DriverError(u"Недопустимый управляющий символ в тексте");
        }
    }

    // Surrogates have no place in the code page, so a character outside the Basic Multilingual
    // Plane fails here like any other unmapped character.
    std::string bytes(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t byte = 0;
        if (!UnicodeToCp1251(SubstituteLetter(text[i]), byte)) {
            throw DriverError(u"В документе есть символы, которых нет в кодировке ЗОРМ");
        }
        bytes[i] = static_cast<char>(byte);
    }
    return bytes;
}

}  // namespace quorin

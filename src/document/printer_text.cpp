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

char16_t SubstituteLetter(char16_t unit) {
    const size_t position = kKazakhLetters.find(unit);
    return position == std::u16string_view::npos ? unit : kPrintedLetters[position];
}

}  // namespace

std::string EncodePrinterText(std::u16string_view text) {
    std::u16string substituted(text);
    for (char16_t& unit : substituted) {
        unit = SubstituteLetter(unit);
        if (unit < kFirstPrintable || unit == kDelete) {
            throw DriverError(u"Недопустимый управляющий символ в тексте");
        }
    }

    // Surrogates have no place in the code page, so a character outside the Basic Multilingual
    // Plane fails here like any other unmapped character.
    std::string bytes(substituted.size(), '\0');
    for (size_t i = 0; i < substituted.size(); ++i) {
        uint8_t byte = 0;
        if (!UnicodeToCp1251(substituted[i], byte)) {
            throw DriverError(u"В документе есть символы, которых нет в кодировке ЗОРМ");
        }
        bytes[i] = static_cast<char>(byte);
    }
    return bytes;
}

}  // namespace quorin

#include "document/printer_text.h"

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

// Every letter of the first row lies in this range, so most text skips the search.
constexpr char16_t kFirstKazakhLetter = 0x0492;
constexpr char16_t kLastKazakhLetter = 0x04E9;

char16_t SubstituteLetter(char16_t unit) {
    if (unit < kFirstKazakhLetter || unit > kLastKazakhLetter) return unit;
    const size_t position = kKazakhLetters.find(unit);
    return position == std::u16string_view::npos ? unit : kPrintedLetters[position];
}

enum class Tab { Refused, AsBlank };

template <Tab tab>
void AppendText(std::u16string_view text, std::string& bytes) {
    // A control character is reported whichever fault comes first, so a character the code page
    // lacks only fails the text once the whole of it has been seen. No substitute is a control
    // character.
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
            throw DriverError(messages::kControlCharacter);
        }
        // Surrogates have no place in the code page, so a character outside the Basic
        // Multilingual Plane fails here like any other unmapped character.
        uint8_t byte = 0;
        if (!UnicodeToCp1251Direct(unit, byte)) {
            unmapped |= !UnicodeToCp1251(SubstituteLetter(unit), byte);
        }
        out[i] = static_cast<char>(byte);
    }
    if (unmapped) throw DriverError(messages::kUnmappedCharacters);
}

}  // namespace

void EncodePrinterText(std::u16string_view text, std::string& bytes) {
    bytes.clear();
    AppendText<Tab::Refused>(text, bytes);
}

void AppendPrintedLine(std::u16string_view text, std::string& bytes) {
    AppendText<Tab::AsBlank>(text, bytes);
}

std::string EncodePrinterText(std::u16string_view text) {
    std::string bytes;
    EncodePrinterText(text, bytes);
    return bytes;
}

}  // namespace quorin

#include "document/barcode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/ascii_text.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "document/base64.h"
#include "document/printer_text.h"

namespace quorin {

namespace {

[[noreturn]] void FailValueBase64() { throw DriverError(messages::kBarcodeBase64Invalid); }

// What a barcode's value may hold besides its length.
enum class Characters { Digits, Printable, AsciiPrintable };

struct BarcodeType {
    std::u16string_view name;
    // The printer's code of the type, as it stands in the command.
    std::string_view code;
    size_t minLength;
    size_t maxLength;
    Characters characters;
};

constexpr std::array<BarcodeType, 6> kBarcodeTypes = {{
    {u"EAN8", "1", 8, 8, Characters::Digits},
    {u"EAN13", "2", 13, 13, Characters::Digits},
    // Code128 prints only the ASCII range.
    {u"Code128", "3", 3, 31, Characters::AsciiPrintable},
    {u"QR", "4", 3, 279, Characters::Printable},
    {u"ITF14", "5", 14, 14, Characters::Digits},
    {u"PDF417", "7", 3, 400, Characters::Printable},
}};
constexpr size_t kLongestCode = [] {
    size_t longest = 0;
    for (const BarcodeType& type : kBarcodeTypes) longest = std::max(longest, type.code.size());
    return longest;
}();

// Attribute names as constants, so that their lengths are known before they are looked up.
constexpr std::u16string_view kTypeAttribute = u"Type";
constexpr std::u16string_view kValueBase64Attribute = u"ValueBase64";
constexpr std::u16string_view kBarcodeTypeAttribute = u"BarcodeType";
constexpr std::u16string_view kBarcodeAttribute = u"Barcode";

constexpr size_t kMaxValueBase64Length = 4096;

const BarcodeType* FindBarcodeType(std::u16string_view name) {
    for (const BarcodeType& type : kBarcodeTypes) {
        if (EqualsIgnoringAsciiCase(type.name, name)) return &type;
    }
    return nullptr;
}

bool ValueAllowed(const BarcodeType& type, std::string_view value) {
    if (value.size() < type.minLength || value.size() > type.maxLength) return false;
    if (type.characters == Characters::Digits) {
        return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    const bool asciiOnly = type.characters == Characters::AsciiPrintable;
    return std::none_of(value.begin(), value.end(), [asciiOnly](char c) {
        const auto byte = static_cast<uint8_t>(c);
        return byte < 0x20 || byte == 0x7F || (asciiOnly && byte >= 0x80);
    });
}

}  // namespace

void CompileBarcode(DocumentReader& reader, PrintJob& job) {
    // An attribute's value lasts only until the next is read, so the type is looked up at once
    // and what its messages quote of the name is kept: an unknown one is reported only after a
    // faulty value.
    const std::optional<std::u16string_view> typeAttribute =
        reader.OptionalAttribute(kTypeAttribute);
    const std::u16string_view typeText =
        typeAttribute ? *typeAttribute : reader.RequiredAttribute(kBarcodeTypeAttribute);
    const BarcodeType* type = FindBarcodeType(typeText);
    const std::u16string typeName(messages::QuotablePart(typeText));
    const std::u16string_view valueText =
        reader.RequiredAttribute(typeAttribute ? kValueBase64Attribute : kBarcodeAttribute);
    // Base64 beyond its limit is refused before any room is made for what it would decode to.
    if (typeAttribute && (valueText.empty() || valueText.size() > kMaxValueBase64Length)) {
        FailValueBase64();
    }

    // The value is decoded straight into the command, between its type's code and a TAB.
    const size_t valueRoom = typeAttribute ? MaxBase64Bytes(valueText.size()) : valueText.size();
    char* out = job.StartCommand(kLongestCode + 1 + valueRoom + 1);
    if (type != nullptr) {
        out = std::copy(type->code.begin(), type->code.end(), out);
        *out++ = '\t';
    }
    char* const value = out;
    if (typeAttribute) {
        out = WriteBase64Strict(valueText, out);
        if (out == nullptr) FailValueBase64();
    } else {
        WritePrinterText(valueText, out);
        out += valueText.size();
    }

    if (type == nullptr) throw DriverError(messages::BarcodeUnsupported(typeName));
    if (!ValueAllowed(*type, std::string_view(value, static_cast<size_t>(out - value))))
        throw DriverError(messages::BarcodeDataInvalid(typeName));
    *out++ = '\t';
    job.FinishCommand(kBarcodeCommand, out);
}

}  // namespace quorin

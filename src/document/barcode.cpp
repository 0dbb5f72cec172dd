#include "document/barcode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/ascii_text.h"
#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "document/base64.h"
#include "document/printer_text.h"

namespace quorin {

namespace {

struct BarcodeType {
    std::u16string_view name;
    int32_t printerCode;
    size_t minLength;
    size_t maxLength;
    bool digitsOnly;
};

constexpr std::array<BarcodeType, 6> kBarcodeTypes = {{
    {u"EAN8", 1, 8, 8, true},
    {u"EAN13", 2, 13, 13, true},
    {u"Code128", 3, 3, 31, false},
    {u"QR", 4, 3, 279, false},
    {u"ITF14", 5, 14, 14, true},
    {u"PDF417", 7, 3, 400, false},
}};

// Attribute names as constants, so that their lengths are known before they are looked up.
constexpr std::u16string_view kTypeAttribute = u"Type";
constexpr std::u16string_view kValueBase64Attribute = u"ValueBase64";
constexpr std::u16string_view kBarcodeTypeAttribute = u"BarcodeType";
constexpr std::u16string_view kBarcodeAttribute = u"Barcode";

// Code128 prints only the ASCII range.
constexpr int32_t kCode128PrinterCode = 3;
constexpr size_t kMaxValueBase64Length = 4096;

const BarcodeType* FindBarcodeType(std::u16string_view name) {
    for (const BarcodeType& type : kBarcodeTypes) {
        if (EqualsIgnoringAsciiCase(type.name, name)) return &type;
    }
    return nullptr;
}

void AppendValueBase64(std::u16string_view text, std::string& bytes) {
    if (text.empty() || text.size() > kMaxValueBase64Length || !AppendBase64Strict(text, bytes)) {
        throw DriverError(messages::kBarcodeBase64Invalid);
    }
}

bool ValueAllowed(const BarcodeType& type, std::string_view value) {
    if (value.size() < type.minLength || value.size() > type.maxLength) return false;
    if (type.digitsOnly) {
        return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    const bool asciiOnly = type.printerCode == kCode128PrinterCode;
    return std::none_of(value.begin(), value.end(), [asciiOnly](char c) {
        const auto byte = static_cast<uint8_t>(c);
        return byte < 0x20 || byte == 0x7F || (asciiOnly && byte >= 0x80);
    });
}

}  // namespace

void CompileBarcode(DocumentReader& reader, PrintJob& job) {
    // An attribute's value lasts only until the next is read, so the type's name is kept: it is
    // looked up at once, but an unknown one is reported only after a faulty value.
    const std::optional<std::u16string_view> typeAttribute =
        reader.OptionalAttribute(kTypeAttribute);
    const std::u16string typeName(typeAttribute ? *typeAttribute
                                                : reader.RequiredAttribute(kBarcodeTypeAttribute));
    const BarcodeType* type = FindBarcodeType(typeName);

    // The value is encoded straight into the command, behind its type's code.
    std::string& data = job.StartCommand();
    if (type != nullptr) data.append(FormatDecimalBytes(type->printerCode)).append(1, '\t');
    const size_t valueStart = data.size();
    if (typeAttribute) {
        AppendValueBase64(reader.RequiredAttribute(kValueBase64Attribute), data);
    } else {
        AppendPrinterText(reader.RequiredAttribute(kBarcodeAttribute), data);
    }

    if (type == nullptr) throw DriverError(messages::BarcodeUnsupported(typeName));
    if (!ValueAllowed(*type, std::string_view(data).substr(valueStart)))
        throw DriverError(messages::BarcodeDataInvalid(typeName));
    data.append(1, '\t');
    job.FinishCommand(kBarcodeCommand);
}

}  // namespace quorin

#include "document/barcode.h"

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

// Code128 prints only the ASCII range.
constexpr int32_t kCode128PrinterCode = 3;
constexpr size_t kMaxValueBase64Length = 4096;

const BarcodeType* FindBarcodeType(std::u16string_view name) {
    for (const BarcodeType& type : kBarcodeTypes) {
        if (EqualsIgnoringAsciiCase(type.name, name)) return &type;
    }
    return nullptr;
}

std::string DecodeValueBase64(std::u16string_view text) {
    std::optional<std::string> bytes;
    if (!text.empty() && text.size() <= kMaxValueBase64Length) bytes = DecodeBase64Strict(text);
    if (!bytes) throw DriverError(messages::kBarcodeBase64Invalid);
    return std::move(*bytes);
}

bool ByteAllowed(const BarcodeType& type, uint8_t byte) {
    if (type.digitsOnly) return byte >= '0' && byte <= '9';
    if (byte < 0x20 || byte == 0x7F) return false;
    return type.printerCode != kCode128PrinterCode || byte < 0x80;
}

bool ValueAllowed(const BarcodeType& type, const std::string& value) {
    if (value.size() < type.minLength || value.size() > type.maxLength) return false;
    for (char byte : value) {
        if (!ByteAllowed(type, static_cast<uint8_t>(byte))) return false;
    }
    return true;
}

}  // namespace

PrintCommand CompileBarcode(DocumentReader& reader) {
    std::u16string typeName;
    std::string value;
    if (const std::optional<std::u16string_view> type = reader.OptionalAttribute(u"Type")) {
        typeName = *type;
        value = DecodeValueBase64(reader.RequiredAttribute(u"ValueBase64"));
    } else {
        typeName = reader.RequiredAttribute(u"BarcodeType");
        value = EncodePrinterText(reader.RequiredAttribute(u"Barcode"));
    }

    const BarcodeType* type = FindBarcodeType(typeName);
    if (type == nullptr) throw DriverError(messages::BarcodeUnsupported(typeName));
    if (!ValueAllowed(*type, value)) throw DriverError(messages::BarcodeDataInvalid(typeName));

    PrintCommand command;
    command.command = kBarcodeCommand;
    const std::string code = FormatDecimalBytes(type->printerCode);
    command.data.reserve(code.size() + value.size() + 2);
    command.data.append(code).append(1, '\t').append(value).append(1, '\t');
    return command;
}

}  // namespace quorin

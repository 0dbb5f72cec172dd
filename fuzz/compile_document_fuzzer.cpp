// Bytes as a UTF-16 document compiled at one of the widths a printer may report: only a
// DriverError with a document message may come out, and every compiled command keeps the shape the
// printer expects.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/driver_error.h"
#include "document/document_compiler.h"
#include "fuzz_check.h"

namespace quorin::fuzzing {
namespace {

constexpr uint32_t kWidths[] = {1, 24, 48, 200};
// Eleven bytes, six tabs around five zeros, that close the data of a text line command.
constexpr std::string_view kTextLineTail = "\t0\t0\t0\t0\t0\t";
constexpr size_t kLongestBarcodeData = 403;

bool IsPrintableByte(char byte) {
    // Where char is signed, a byte from 0x80 up would be negative and fail the lower bound; the
    // cast lets it count as printable.
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x20 && value != 0x7F;
}

void CheckTextLine(std::string_view data, uint32_t width) {
    // The strict comparison refuses a tail with no text before it, and keeps the subtraction after
    // it from wrapping.
    Require(data.size() > kTextLineTail.size() &&
                data.compare(data.size() - kTextLineTail.size(), kTextLineTail.size(),
                             kTextLineTail) == 0,
            "text line without its tail", data);
    const std::string_view piece(data.data(), data.size() - kTextLineTail.size());
    Require(piece.size() <= width, "text line wider than the line width", data);
    for (char byte : piece) Require(IsPrintableByte(byte), "control byte in a text line", data);
}

void CheckBarcode(std::string_view data) {
    Require(data.size() >= 5 && data.size() <= kLongestBarcodeData, "barcode data size", data);
    Require(data[0] >= '1' && data[0] <= '7' && data[0] != '6' && data[1] == '\t' &&
                data.back() == '\t',
            "barcode data layout", data);
    // Covers the value between the type's tab and the closing tab. A tab is below 0x20, so one
    // inside the value is a finding too.
    for (size_t i = 2; i + 1 < data.size(); ++i) {
        Require(IsPrintableByte(data[i]), "control byte in a barcode value", data);
    }
}

}  // namespace
}  // namespace quorin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    using namespace quorin;
    using namespace quorin::fuzzing;
    if (size == 0) return 0;
    // The first byte picks the width and is not part of the document: 6 % 4 is 2, giving 48.
    const uint32_t width = kWidths[bytes[0] % std::size(kWidths)];
    // Units are little-endian pairs after the width byte, and an odd last byte is dropped: 6 bytes
    // give 2 units, from bytes 1 to 4.
    std::u16string text((size - 1) / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(bytes[1 + 2 * i] | (bytes[2 + 2 * i] << 8));
    }
    try {
        const PrintJob job = CompileDocument(text, width);
        for (const PrintCommandView command : job) {
            if (command.command == kTextLineCommand) {
                CheckTextLine(command.data, width);
            } else {
                Require(command.command == kBarcodeCommand, "unknown command in a job");
                CheckBarcode(command.data);
            }
        }
    } catch (const DriverError& error) {
        // Exceptions of other types are not caught, so they end the run as a crash.
        Require(error.code() == DriverError::kDriverFault, "document failure with a printer code");
        Require(IsDocumentMessage(error.message()), "unexpected message", Utf8(error.message()));
    }
    return 0;
}

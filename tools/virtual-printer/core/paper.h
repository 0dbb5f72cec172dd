#pragma once

#include <string>

namespace vprinter {

// The printer's barcode type codes on the wire.
enum class BarcodeType { kEan8 = 1, kEan13 = 2, kCode128 = 3, kQr = 4, kItf14 = 5, kPdf417 = 7 };

const char* BarcodeTypeName(BarcodeType type);

// One thing that reached the paper.
struct PaperEvent {
    enum class Kind { kTextLine, kBarcode, kFeed, kCut };

    Kind kind = Kind::kTextLine;
    // Printer bytes (code page 1251) of a text line or a barcode value.
    std::string bytes;
    BarcodeType barcode = BarcodeType::kEan13;
    unsigned feed_lines = 0;
};

}  // namespace vprinter

/*
 * Writes paper events to a text file, one rendered line per event. Add does nothing until Open has
 * succeeded; after that it passes each event to Render, which is static and needs no file, and
 * flushes at once so the output can be followed while the program runs.
 */
#include "text_receipt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/code_page.h"

namespace vprinter {
namespace {

std::string HexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        if (!text.empty()) {
            text.push_back(' ');
        }
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed;
        // 0xE9 gives "e9".
        text.push_back(kDigits[static_cast<unsigned char>(byte) >> 4]);
        text.push_back(kDigits[static_cast<unsigned char>(byte) & 0x0F]);
    }
    return text;
}

}  // namespace

TextReceipt::~TextReceipt() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void TextReceipt::Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        throw std::runtime_error("cannot create the output " + path + ": " + std::strerror(errno));
    }
}

std::string TextReceipt::Render(const PaperEvent& event, unsigned columns) {
    switch (event.kind) {
        case PaperEvent::Kind::kTextLine:
            return Cp1251ToUtf8(event.bytes);
        case PaperEvent::Kind::kBarcode:
            // A symbol carries bytes, not printer text: most values are ASCII or UTF-8.
            return std::string("[") + BarcodeTypeName(event.barcode) + " " +
                   (IsValidUtf8(event.bytes) ? event.bytes : "hex " + HexBytes(event.bytes)) + "]";
        case PaperEvent::Kind::kFeed:
            return "[feed " + std::to_string(event.feed_lines) + "]";
        case PaperEvent::Kind::kCut: {
            constexpr std::string_view kWord = " cut ";
            // The width is at least 9, which leaves two dashes on each side even for 0 columns.
            // With 32 columns, the 27 dashes split into 13 left and 14 right.
            const std::size_t width = std::max<std::size_t>(columns, kWord.size() + 4);
            const std::size_t left = (width - kWord.size()) / 2;
            return std::string(left, '-') + std::string(kWord) +
                   std::string(width - kWord.size() - left, '-');
        }
    }
    // Reached only for a kind not handled above; Add then writes an empty line.
    return {};
}

void TextReceipt::Add(const PaperEvent& event) {
    if (file_ == nullptr) {
        return;
    }
    const std::string line = Render(event, columns_);
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

}  // namespace vprinter

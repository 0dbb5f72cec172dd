#pragma once

#include <string>
#include <vector>

#include "core/paper.h"

namespace vprinter {

// Fixed geometry of the preview, in pixels, so a reader of the PNG can count what it holds.
struct ReceiptGeometry {
    static constexpr int kMargin = 16;        // around the paper's printed area
    static constexpr int kCellWidth = 12;     // one character column
    static constexpr int kLineHeight = 24;    // one text line, one fed line, one cut
    static constexpr int kBarcodePad = 8;     // blank paper above and below a barcode
    static constexpr int kMaxHeight = 32000;  // older paper is left out beyond this
};

// A picture of everything printed so far: text in a monospace font at the printer's width, each
// barcode as its real symbol, feeds as blank paper and cuts as dashed lines.
class ReceiptImage {
public:
    explicit ReceiptImage(unsigned columns) : columns_(columns) {}

    void Add(const PaperEvent& event) { events_.push_back(event); }

    // Writes the PNG through a temporary file, so a reader never sees half an image. Returns an
    // error text, empty on success.
    std::string Write(const std::string& path) const;

private:
    unsigned columns_;
    std::vector<PaperEvent> events_;
};

// Drops the font caches the drawing libraries keep for the life of the process, so a leak checker
// at exit sees only real leaks.
void ReleaseDrawingCaches();

}  // namespace vprinter

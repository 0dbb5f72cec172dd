/*
 * Renders the recorded paper events to a PNG in two passes. Write first measures each event as a
 * Block, encoding barcodes already at this stage because their height is not known before; it then
 * keeps the newest blocks that fit and paints them top to bottom, moving down by the measured
 * heights. A value that cannot be encoded does not fail the picture: its error text travels in the
 * SymbolImage and is painted in place of the symbol. What Write returns as an error concerns
 * saving the file.
 */
#include "receipt_image.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <zint.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "core/code_page.h"
#include "text_receipt.h"

namespace vprinter {
namespace {

constexpr double kFontSize = 19.0;  // a DejaVu-like monospace glyph then fits a 12 px column
// Distance from the top of a 24-pixel line to the baseline, which leaves 6 pixels below it for
// descenders.
constexpr double kBaseline = 18.0;
// Two text lines, 48 pixels: the first for the barcode's value, the second for the reason it was
// not drawn.
constexpr int kPlaceholderHeight = 2 * ReceiptGeometry::kLineHeight;

struct SymbolImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // three bytes per pixel, rows top to bottom
    std::string error;               // set when the value cannot be drawn as its symbol
};

// Deleting the symbol also frees its bitmap, so DrawSymbol copies the pixels out before the
// pointer goes out of scope.
struct ZintDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int Symbology(BarcodeType type) {
    switch (type) {
        case BarcodeType::kEan8:
        case BarcodeType::kEan13:
            return BARCODE_EANX_CHK;  // the value carries its check digit
        case BarcodeType::kCode128:
            return BARCODE_CODE128;
        case BarcodeType::kQr:
            return BARCODE_QRCODE;
        case BarcodeType::kItf14:
            return BARCODE_ITF14;
        case BarcodeType::kPdf417:
            return BARCODE_PDF417;
    }
    return BARCODE_CODE128;
}

// Zint's raster scale: 0.5 is one pixel per module; larger symbols read back more reliably, so
// each type starts from its comfortable size and shrinks until it fits the paper.
std::vector<float> Scales(BarcodeType type) {
    if (type == BarcodeType::kQr) {
        return {2.0F, 1.5F, 1.0F, 0.5F};
    }
    return {1.0F, 0.5F};
}

// Tries the scales from large to small and stops at the first that fits max_width. On a 32-column
// paper, 384 pixels wide, a symbol of 250 modules takes 500 pixels at scale 1.0 and so ends up at
// 0.5 with 250. If even the smallest is too wide it is returned all the same, and Write widens the
// picture for it.
SymbolImage DrawSymbol(BarcodeType type, const std::string& value, int max_width) {
    SymbolImage image;
    std::string input = value;
    if (type == BarcodeType::kItf14) {
        // The library adds the check digit itself; the printer is given all fourteen digits.
        input = value.substr(0, 13);
    }
    for (const float scale : Scales(type)) {
        std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
        if (!symbol) {
            image.error = "out of memory";
            return image;
        }
        symbol->symbology = Symbology(type);
        symbol->input_mode = DATA_MODE;
        symbol->scale = scale;
        // Quiet zones become part of the bitmap, so they count in the width compared with
        // max_width.
        symbol->output_options |= BARCODE_QUIET_ZONES;
        int status =
            ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()),
                            static_cast<int>(input.size()));
        // The library's text holds the digit it computed itself, so comparing it with the given
        // value checks the fourteenth digit: 12345678901234 is encoded as 12345678901231 and
        // reported as "check digit should be 1". Statuses below ZINT_ERROR are at most warnings
        // and do not stop the drawing.
        if (status < ZINT_ERROR && type == BarcodeType::kItf14 &&
            std::string(reinterpret_cast<const char*>(symbol->text)) != value) {
            image.error =
                "check digit should be " + std::string(1, static_cast<char>(symbol->text[13]));
            return image;
        }
        if (status < ZINT_ERROR) {
            status = ZBarcode_Buffer(symbol.get(), 0);
        }
        if (status >= ZINT_ERROR) {
            image.error = symbol->errtxt;
            return image;
        }
        image.width = symbol->bitmap_width;
        image.height = symbol->bitmap_height;
        const auto* pixels = symbol->bitmap;
        image.rgb.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 3);
        if (image.width <= max_width) {
            break;
        }
    }
    return image;
}

// One horizontal slice of paper.
struct Block {
    // Points into the image's events_, so a Block must not outlive the Write call that built it.
    const PaperEvent* event;
    int height;
    std::optional<SymbolImage> symbol;
};

void ShowMonospace(cairo_t* cr, const std::string& utf8_text, double x, double y) {
    // Each character sits in its own column, so the printer's columns line up whatever the
    // font's advance.
    std::size_t pos = 0;
    int column = 0;
    while (pos < utf8_text.size()) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(utf8_text[pos]);
        // The lead byte gives the length of the UTF-8 sequence, so a character is never split: a
        // Cyrillic letter starting with 0xD0 takes two bytes but one column.
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        const std::string glyph = utf8_text.substr(pos, length);
        cairo_move_to(cr, x + column * ReceiptGeometry::kCellWidth, y);
        cairo_show_text(cr, glyph.c_str());
        pos += length;
        ++column;
    }
}

void PaintSymbol(cairo_t* cr, const SymbolImage& symbol, int x, int y) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, symbol.width, symbol.height);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards;
    // without them it may work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are stepped by the stride Cairo reports, in bytes, while the source rows are packed at
    // three bytes per pixel.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < symbol.height; ++row) {
        auto* out =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        const unsigned char* in =
            symbol.rgb.data() + static_cast<std::size_t>(row) * symbol.width * 3;
        for (int col = 0; col < symbol.width; ++col) {
            // RGB24 keeps each pixel in a native-endian 32-bit word with red in bits 16 to 23, so
            // bytes 255, 128, 0 become 0xFF8000.
            out[col] = (std::uint32_t{in[3 * col]} << 16) | (std::uint32_t{in[3 * col + 1]} << 8) |
                       std::uint32_t{in[3 * col + 2]};
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    cairo_set_source_surface(cr, surface, x, y);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

std::string ReceiptImage::Write(const std::string& path) const {
    // At least one column, so the paper has a printable width even when columns_ is 0. With 42
    // columns the paper is 2 * 16 + 42 * 12 = 536 pixels wide.
    const int columns = static_cast<int>(std::max(columns_, 1U));
    const int paper_width = 2 * ReceiptGeometry::kMargin + columns * ReceiptGeometry::kCellWidth;
    const int inner_width = paper_width - 2 * ReceiptGeometry::kMargin;

    std::vector<Block> blocks;
    for (const auto& event : events_) {
        Block block{&event, ReceiptGeometry::kLineHeight, std::nullopt};
        if (event.kind == PaperEvent::Kind::kFeed) {
            block.height = static_cast<int>(event.feed_lines) * ReceiptGeometry::kLineHeight;
        } else if (event.kind == PaperEvent::Kind::kBarcode) {
            block.symbol = DrawSymbol(event.barcode, event.bytes, inner_width);
            // An undrawable barcode takes 48 + 2 * 8 = 64 pixels; the painting pass uses the same
            // placeholder height and must keep doing so.
            const int drawn =
                block.symbol->error.empty() ? block.symbol->height : kPlaceholderHeight;
            block.height = drawn + 2 * ReceiptGeometry::kBarcodePad;
        }
        blocks.push_back(std::move(block));
    }

    // Beyond the largest picture the library can hold, the oldest paper is left out.
    int height = 2 * ReceiptGeometry::kMargin;
    std::size_t first = blocks.size();
    // Walks back from the newest block and stops at the first that does not fit, even if an older,
    // shorter one would, so the paper shown has no gaps. If the newest alone is too tall, only the
    // blank margins remain.
    while (first > 0 && height + blocks[first - 1].height <= ReceiptGeometry::kMaxHeight) {
        --first;
        height += blocks[first].height;
    }
    int width = paper_width;
    for (std::size_t i = first; i < blocks.size(); ++i) {
        if (blocks[i].symbol && blocks[i].symbol->error.empty()) {
            // A symbol wider than the paper stretches the whole picture instead of being cut: 500
            // pixels give a width of 532.
            width = std::max(width, blocks[i].symbol->width + 2 * ReceiptGeometry::kMargin);
        }
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);

    int y = ReceiptGeometry::kMargin;
    for (std::size_t i = first; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        const PaperEvent& event = *block.event;
        switch (event.kind) {
            case PaperEvent::Kind::kTextLine:
                ShowMonospace(cr, Cp1251ToUtf8(event.bytes), ReceiptGeometry::kMargin,
                              y + kBaseline);
                break;
            case PaperEvent::Kind::kFeed:
                break;
            case PaperEvent::Kind::kCut: {
                const double dash[] = {8.0, 6.0};
                cairo_save(cr);
                cairo_set_dash(cr, dash, 2, 0);
                cairo_set_line_width(cr, 1.0);
                // The half pixel centres the one-pixel line on a pixel row; on a whole coordinate
                // it would blur over two rows.
                cairo_move_to(cr, 0, y + ReceiptGeometry::kLineHeight / 2 + 0.5);
                cairo_line_to(cr, width, y + ReceiptGeometry::kLineHeight / 2 + 0.5);
                cairo_stroke(cr);
                // Restoring drops the dash pattern, which would otherwise also apply to the frame
                // around a later placeholder.
                cairo_restore(cr);
                break;
            }
            case PaperEvent::Kind::kBarcode: {
                const SymbolImage& symbol = *block.symbol;
                const int top = y + ReceiptGeometry::kBarcodePad;
                if (symbol.error.empty()) {
                    PaintSymbol(cr, symbol, (width - symbol.width) / 2, top);
                    break;
                }
                // A value the symbol cannot carry is shown as a framed label with the reason.
                cairo_save(cr);
                cairo_set_line_width(cr, 1.0);
                cairo_rectangle(cr, ReceiptGeometry::kMargin + 0.5, top + 0.5, inner_width - 1,
                                kPlaceholderHeight - 1);
                // Preserving the path lets the same rectangle serve as the clip, so a long value
                // or reason ends at the frame. The restore below lifts the clip for the following
                // blocks.
                cairo_stroke_preserve(cr);
                cairo_clip(cr);
                ShowMonospace(cr, TextReceipt::Render(event, columns_),
                              ReceiptGeometry::kMargin + 4, top + kBaseline);
                ShowMonospace(cr, symbol.error, ReceiptGeometry::kMargin + 4,
                              top + ReceiptGeometry::kLineHeight + kBaseline);
                cairo_restore(cr);
                break;
            }
        }
        y += block.height;
    }
    cairo_destroy(cr);

    // The temporary file sits beside the target, hence normally on the same file system, where
    // rename replaces the old picture in one step.
    const std::string temporary = path + ".part";
    // A surface that could not be created carries an error status, so that failure is reported
    // here as well.
    const cairo_status_t status = cairo_surface_write_to_png(surface, temporary.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::remove(temporary.c_str());
        return std::string("cannot write ") + path + ": " + cairo_status_to_string(status);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    return {};
}

void ReleaseDrawingCaches() {
    // Cairo goes first because its font caches hold Fontconfig objects, which must be released
    // before FcFini. No Cairo object may be in use at this point.
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace vprinter

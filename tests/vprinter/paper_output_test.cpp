// What the printer puts on paper: the exchange log, the plain-text rendering and the PNG preview.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "printer_under_test.h"
#include "wire_bytes.h"

namespace vprinter_test {
namespace {

// Ends the text field and adds five zero fields; without them the printer refuses a text line with
// code 2.
const std::string kLineTail = "\t0\t0\t0\t0\t0\t";

std::string Cp1251(std::string_view utf8) { return vprinter::Utf8ToCp1251(utf8).value(); }

// The preview's documented geometry.
constexpr int kMargin = 16;
// Width of one print column in pixels: 48 columns and two margins make a picture 608 pixels wide.
constexpr int kCellWidth = 12;
// Text lines, each line of a feed and the cut take one such height apiece.
constexpr int kLineHeight = 24;
// Space in pixels above and below a barcode's frame label.
constexpr int kBarcodePad = 8;

// Lets unique_ptr release the surface through cairo's own call on every way out of a test.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

Surface LoadPng(const std::filesystem::path& path) {
    Surface surface(cairo_image_surface_create_from_png(path.c_str()));
    // cairo reports a missing or broken file through the surface's status and not by a null
    // pointer, so the status has to be asked. Callers get null after the failure is recorded and
    // must assert before using the result.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << "cannot read " << path;
        return nullptr;
    }
    return surface;
}

// Counts the dark pixels in rows [top, bottom).
int DarkPixels(cairo_surface_t* surface, int top, int bottom) {
    // cairo requires a flush before its pixels are read directly, so that pending drawing is in
    // memory.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    int dark = 0;
    for (int y = top; y < bottom; ++y) {
        // Rows are stride bytes apart, which may be more than the width needs, so each row's
        // address is computed from the stride.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            // One channel is enough to tell dark from light on black-and-white paper: black has
            // green 0 and white 255.
            const unsigned green = (pixel >> 8) & 0xFF;
            if (green < 128) {
                ++dark;
            }
        }
    }
    return dark;
}

// 21 dashes, the five characters of " cut " and 22 dashes make 48 columns; the odd dash goes to
// the right.
std::string CutLine48() { return std::string(21, '-') + " cut " + std::string(22, '-'); }

// The output file is read while the printer is still running, so each command's text must be in it
// by the time its answer arrives.
TEST(VirtualPrinterPaper, TextRenderingFollowsEveryCommandAsItIsAnswered) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());

    ASSERT_EQ(printer.Exchange(42, Cp1251("Привет, мир") + kLineTail), "0\t");
    EXPECT_EQ(printer.ReadFile("output"), "Привет, мир\n");

    // Leading and trailing spaces belong to the line and must survive.
    ASSERT_EQ(printer.Exchange(42, "  spaced  " + kLineTail), "0\t");
    ASSERT_EQ(printer.Exchange(84, "2\t4600000000003\t"), "0\t");
    // Barcode values are shown as UTF-8 when they are, in hex otherwise: a symbol carries bytes.
    ASSERT_EQ(printer.Exchange(84, "4\tЧек №5\t"), "0\t");
    // In code page 1251 the word is D7 E5 EA, which is no valid UTF-8, so the value appears in
    // hex.
    ASSERT_EQ(printer.Exchange(84, "4\t" + Cp1251("Чек") + "\t"), "0\t");
    // E0 80 AF has the shape of a three-byte sequence but is an overlong form, which UTF-8
    // forbids, so the whole value goes to hex, letters included. The literal is split so that "B"
    // is not read as part of the escape.
    ASSERT_EQ(printer.Exchange(84,
                               "4\tA\xE0\x80\xAF"
                               "B\t"),
              "0\t");
    ASSERT_EQ(printer.Exchange(44, "3\t"), "0\t");
    ASSERT_EQ(printer.Exchange(46, ""), "0\t");
    // Refused commands leave no trace on paper.
    ASSERT_EQ(printer.Exchange(42, "ABC\t"), "2\t");

    EXPECT_EQ(printer.ReadFile("output"),
              "Привет, мир\n"
              "  spaced  \n"
              "[EAN13 4600000000003]\n"
              "[QR Чек №5]\n"
              "[QR hex d7 e5 ea]\n"
              "[QR hex 41 e0 80 af 42]\n"
              "[feed 3]\n" +
                  CutLine48() + "\n");
}

// Twenty columns leave 15 for dashes, split into 7 and 8.
TEST(VirtualPrinterPaper, CutLineSpansThePrintWidth) {
    PrinterUnderTest printer({{"--columns", "20"}, "", true});
    ASSERT_TRUE(printer.Ready());
    ASSERT_EQ(printer.Exchange(46, ""), "0\t");
    EXPECT_EQ(printer.ReadFile("output"), "------- cut --------\n");
}

// The answers are read at their exact sizes before the next request is sent: 27 bytes for two
// bytes of data, one byte for the NAK, and 36 for the eleven bytes with the model name. The log is
// opened only after the last of them.
TEST(VirtualPrinterPaper, LogShowsEachFrameAndItsAnswer) {
    PrinterUnderTest printer(PrinterUnderTest::Setup{{}, "nak cmd=44\n", true});
    ASSERT_TRUE(printer.Ready());
    // Frames as a host writes them: the text line "Тест", a feed and the model name.
    printer.Send(Bytes({"\x01", "0039(002:", Cp1251("Тест"), kLineTail, "\x05", "0685", "\x03"}));
    ASSERT_EQ(printer.Read(27),
              Bytes({"\x01", "0035(002:0\t", "\x04", kNoStatus, "\x05", "01?>", "\x03"}));
    printer.Send(Bytes({"\x01", "002<)002<2\t", "\x05", "0205", "\x03"}));
    ASSERT_EQ(printer.Read(1), "\x15");
    printer.Send(Bytes({"\x01", "002<*005:1\t", "\x05", "0206", "\x03"}));
    ASSERT_EQ(printer.Read(36),
              Bytes({"\x01", "003>*005:0\tZORM-100\t", "\x04", kNoStatus, "\x05", "041;", "\x03"}));

    const std::string log = printer.ReadFile("log");
    for (const std::string expected : {
             "rx SEQ=40 CMD=42 DATA=\"Тест\\t0\\t0\\t0\\t0\\t0\\t\" => reply DATA=\"0\\t\" "
             "STATUS=00 00 00 00 00 00 00 00\n",
             "rx SEQ=41 CMD=44 DATA=\"2\\t\" => NAK; script: nak (line 1)\n",
             "rx SEQ=42 CMD=90 DATA=\"1\\t\" => reply DATA=\"0\\tZORM-100\\t\" ",
         }) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\nin\n" << log;
    }
    // One line per frame, each after a time stamp.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);  // the start line and three frames
}

// Three text lines, a feed of four and a cut make eight rows, so the picture is 32 + 8 * 24 = 224
// pixels high.
TEST(VirtualPrinterPaper, PreviewHeightCountsLinesFeedsAndCuts) {
    PrinterUnderTest printer({{"--columns", "32"}, "", true});
    ASSERT_TRUE(printer.Ready());
    for (const char* line : {"one", "two", "three"}) {
        ASSERT_EQ(printer.Exchange(42, line + kLineTail), "0\t");
    }
    ASSERT_EQ(printer.Exchange(44, "4\t"), "0\t");
    ASSERT_EQ(printer.Exchange(46, ""), "0\t");

    // Written at the cut, while the printer goes on running.
    {
        const Surface png = LoadPng(printer.File("png"));
        ASSERT_TRUE(png);
        EXPECT_EQ(cairo_image_surface_get_width(png.get()), 2 * kMargin + 32 * kCellWidth);
        EXPECT_EQ(cairo_image_surface_get_height(png.get()),
                  2 * kMargin + (3 + 4 + 1) * kLineHeight);

        // The first line starts at 16, the feed at 88 and the cut at 184, so each check counts
        // pixels in its own band only.
        const int first_line = kMargin;
        const int feed_top = kMargin + 3 * kLineHeight;
        const int cut_top = feed_top + 4 * kLineHeight;
        EXPECT_GT(DarkPixels(png.get(), first_line, first_line + kLineHeight), 0);
        EXPECT_EQ(DarkPixels(png.get(), feed_top, cut_top), 0);
        // A dashed line: some of the cut's row is ink, much of it is not.
        const int cut_ink = DarkPixels(png.get(), cut_top, cut_top + kLineHeight);
        EXPECT_GT(cut_ink, 0);
        // The bound is 416, the picture's full width: the dashes together hold less ink than one
        // unbroken row of pixels.
        EXPECT_LT(cut_ink, 2 * kMargin + 32 * kCellWidth);
    }

    // The cut does not start new paper: the next line is added below it, and the picture found
    // after the stop has nine rows, 248 pixels.
    ASSERT_EQ(printer.Exchange(42, "next receipt" + kLineTail), "0\t");
    ASSERT_EQ(printer.Stop(), 0);
    const Surface png = LoadPng(printer.File("png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(cairo_image_surface_get_height(png.get()),
              2 * kMargin + (3 + 4 + 1 + 1) * kLineHeight);
}

TEST(VirtualPrinterPaper, EmptyPaperIsJustMargins) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    ASSERT_EQ(printer.Stop(), 0);
    const Surface png = LoadPng(printer.File("png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(cairo_image_surface_get_width(png.get()), 2 * kMargin + 48 * kCellWidth);
    EXPECT_EQ(cairo_image_surface_get_height(png.get()), 2 * kMargin);
}

// 4006381333931 would be the valid number. The label takes two text lines with padding above and
// below, 96 pixels with the margins, and the text output still names the value as sent.
TEST(VirtualPrinterPaper, BarcodeTheSymbolCannotCarryIsAFramedLabel) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    // The printer takes the value, but the check digit makes it no valid EAN-13 symbol.
    ASSERT_EQ(printer.Exchange(84, "2\t4006381333932\t"), "0\t");
    ASSERT_EQ(printer.Stop(), 0);
    const Surface png = LoadPng(printer.File("png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(cairo_image_surface_get_height(png.get()),
              2 * kMargin + 2 * kBarcodePad + 2 * kLineHeight);
    EXPECT_EQ(printer.ReadFile("output"), "[EAN13 4006381333932]\n");
}

// Returns the first executable found, or an empty path, on which the barcode test skips itself.
std::string ZbarimgPath() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/zbarimg";
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

std::string ScanPng(const std::string& zbarimg, const std::filesystem::path& png) {
    const std::string command = zbarimg + " -q '" + png.string() + "' 2>/dev/null";
    // The pipe is closed by pclose, which also waits for the scanner to end; unique_ptr does not
    // call it when popen returned null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[256];
    // A line longer than the buffer arrives in pieces, which the appending joins again.
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        output += buffer;
    }
    return output;
}

TEST(VirtualPrinterPaper, PreviewBarcodesReadBackAsTheValuesSent) {
    const std::string zbarimg = ZbarimgPath();
    if (zbarimg.empty()) {
        GTEST_SKIP() << "zbarimg is not installed";
    }
    // The narrow paper repeats the check with 384 pixels between the margins in place of 576,
    // where the symbols must still be readable.
    for (const char* columns : {"48", "32"}) {
        SCOPED_TRACE(std::string("columns ") + columns);
        PrinterUnderTest printer({{"--columns", columns}, "", true});
        ASSERT_TRUE(printer.Ready());
        ASSERT_EQ(printer.Exchange(42, "Barcodes" + kLineTail), "0\t");
        ASSERT_EQ(printer.Exchange(84, "2\t4006381333931\t"), "0\t");
        ASSERT_EQ(printer.Exchange(84, "3\tVP-2024/0042\t"), "0\t");
        ASSERT_EQ(printer.Exchange(84, "4\thttps://example.org/r?id=42&s=ok\t"), "0\t");
        ASSERT_EQ(printer.Exchange(46, ""), "0\t");
        ASSERT_EQ(printer.Stop(), 0);

        const std::string found = ScanPng(zbarimg, printer.File("png"));
        // Each value is searched for separately, so the order in which the scanner reports the
        // symbols does not matter. The newline in the expected text rules out a longer value with
        // the same beginning.
        for (const char* expected : {"EAN-13:4006381333931\n", "CODE-128:VP-2024/0042\n",
                                     "QR-Code:https://example.org/r?id=42&s=ok\n"}) {
            EXPECT_NE(found.find(expected), std::string::npos) << expected << " not in\n" << found;
        }
    }
}

}  // namespace
}  // namespace vprinter_test

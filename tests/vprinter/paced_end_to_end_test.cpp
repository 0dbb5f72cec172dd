// The driver's own code, as the Linux build runs it, against the printer program on a line paced
// at the configured speed: the longest frames a document makes reach the paper exactly once.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "printer_under_test.h"
#include "support/host_fixture.h"
#include "support/pty_host.h"

namespace vprinter_test {
namespace {

using quorin::testing::HostCalls;
using quorin::testing::PtyLinkServices;
using quorin::testing::StringVariant;
using quorin::testing::Utf8;

// `count` characters of a repeating pattern.
std::string Pattern(const std::string& pattern, size_t count) {
    std::string text;
    while (text.size() < count) text += pattern;
    return text.substr(0, count);
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The widest line the printer allows (200 columns), the largest QR (279 bytes) and the largest
// PDF417 (400 bytes): frames of 226, 298 and 419 bytes.
struct LongFrames {
    std::u16string widestLine = std::u16string(200, u'Ж');
    std::string qr = "https://check.example.kz/r?" + Pattern("n=000487/s=", 279 - 27);
    std::string pdf417 = Pattern("ZORM-PDF417-", 400);

    std::u16string Document() const {
        return u"<Document><Positions><TextString Text=\"" + widestLine +
               u"\"/><Barcode BarcodeType=\"QR\" Barcode=\"" + Ascii(qr) +
               u"\"/><Barcode BarcodeType=\"PDF417\" Barcode=\"" + Ascii(pdf417) +
               u"\"/></Positions></Document>";
    }
};

// The exchanges in the printer's log: the command of every frame it took, and every line that
// tells of a frame carried out twice or sent over another.
struct LoggedExchanges {
    std::vector<int> commands;
    std::vector<std::string> troubles;
};

LoggedExchanges ReadExchanges(const std::string& log) {
    LoggedExchanges exchanges;
    const std::regex frame(R"(\] rx SEQ=\d+ CMD=(\d+) .* => reply DATA=)");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, frame)) {
            exchanges.commands.push_back(std::stoi(match[1]));
        } else if (line.find("] rx ") != std::string::npos) {
            exchanges.troubles.push_back(line);
        }
    }
    return exchanges;
}

TEST(PacedEndToEnd, LongestFramesReachThePaperExactlyOnceAtEverySpeed) {
    const LongFrames frames;
    for (const char* baud : {"1200", "9600", "115200"}) {
        SCOPED_TRACE(std::string(baud) + " baud");
        PrinterUnderTest printer({{"--pace-baud", baud, "--columns", "200"}, "", true});
        ASSERT_TRUE(printer.Ready());
        printer.ClosePort();
        PtyLinkServices services(printer.SlavePath());
        quorin::AddIn component(&services);
        HostCalls host(component);

        std::vector<tVariant> speed{StringVariant(u"BaudRate", host.texts),
                                    StringVariant(Ascii(baud), host.texts)};
        ASSERT_TRUE(host.Call(u"SetParameter", speed)) << Utf8(host.LastErrorMessage());
        std::vector<tVariant> open{quorin::testing::EmptyVariant()};
        ASSERT_TRUE(host.Call(u"Open", open)) << Utf8(host.LastErrorMessage());
        std::vector<tVariant> print{StringVariant(u"Quorin-1", host.texts),
                                    StringVariant(frames.Document(), host.texts)};
        EXPECT_TRUE(host.Call(u"PrintTextDocument", print)) << Utf8(host.LastErrorMessage());
        std::vector<tVariant> close{StringVariant(u"Quorin-1", host.texts)};
        EXPECT_TRUE(host.Call(u"Close", close));

        ASSERT_EQ(printer.Stop(), 0);
        const LoggedExchanges exchanges = ReadExchanges(printer.ReadFile("log"));
        EXPECT_EQ(exchanges.commands, (std::vector<int>{45, 255, 45, 42, 84, 84, 44}));
        EXPECT_TRUE(exchanges.troubles.empty()) << exchanges.troubles.front();
        const std::string paper = printer.ReadFile("output");
        EXPECT_EQ(paper.substr(0, paper.find('\n')), Pattern("Ж", 200 * 2));
    }
}

}  // namespace
}  // namespace vprinter_test

/*
 * Runs real exchanges between the driver's link and a virtual printer and checks the readable
 * trace made of them. TracedLine wraps the opened line and passes what crosses it to FrameTrace,
 * which hands finished lines of text to a callback that collects them. A record is a headline with
 * a time stamp followed by its bytes in hex. Time comes from the fake services' clock, so stamps
 * are repeatable.
 */
#include "frame_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/driver_error.h"
#include "link/command_reply.h"
#include "link/printer_link.h"
#include "support/fake_link_services.h"
#include "support/virtual_printer.h"

namespace quorin::hostcli {
namespace {

using quorin::testing::FakeLinkServices;
using quorin::testing::FaultKind;
using quorin::testing::VirtualPrinter;

// The driver's own link on a virtual printer and clock, every byte of it traced.
class TracedLink {
public:
    // The callback holds this object's address, so a TracedLink must stay where it was built. The
    // link is opened last, when the services, the trace and the printer it needs already exist.
    explicit TracedLink(const Words& words = kEnglishWords)
        : trace_(words, services_.clock,
                 [this](std::string_view line) { lines_.emplace_back(line); }),
          link(OpenTracedLink()) {}

    std::vector<std::string> Lines() {
        // Flushed before the copy, so that a record the trace still holds back is among the lines.
        trace_.Flush();
        return lines_;
    }

    // The lines that start a record (the time stamp), without the hex lines under them.
    std::vector<std::string> Headlines() {
        std::vector<std::string> heads;
        for (const std::string& line : Lines()) {
            if (!line.empty() && line[0] == '[') heads.push_back(line);
        }
        return heads;
    }

private:
    // The line is opened at 9600 while the link keeps counting frames at 115200.
    PrinterLink OpenTracedLink() {
        // The printer has to be attached to COM7 before the line to COM7 is opened.
        services_.Attach(u"COM7", printer);
        return PrinterLink(TracedLine(services_.OpenLine(u"COM7", 9600), trace_), services_.clock,
                           115200, 100);
    }

    // Declared first so it outlives the port the link holds.
    FakeLinkServices services_{0};
    // Stands before the trace, whose callback writes into it, so it is built earlier and destroyed
    // later.
    std::vector<std::string> lines_;
    FrameTrace trace_;

public:
    VirtualPrinter printer;
    // Stands after the printer because opening the link attaches that printer; members are built
    // in the order they are declared.
    PrinterLink link;
};

TEST(FrameTrace, ShowsEachFrameWithItsTimeBytesAndMeaning) {
    TracedLink line;
    line.printer.columns = "48";
    ExecuteCommand(line.link, 255, "PrintColumns\t0\t\t");
    const std::vector<std::string> lines = line.Lines();
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0],
              "[   0.000] host -> printer: SEQ 100, CMD 255 (read parameter), fields: "
              "\"PrintColumns\" \"0\" \"\"");
    EXPECT_EQ(lines[1],
              "           01 30 30 33 3a 64 30 30 3f 3f 50 72 69 6e 74 43 6f 6c 75 6d 6e 73 09 30 "
              "09 09 05 30 37 34 3d 03");
    // The stamp with its brackets and space takes 11 characters, and hex lines are indented by as
    // many. Cutting it off lets the wording be compared apart from the time.
    EXPECT_EQ(lines[2].substr(0, 11), "[   0.000] ");
    EXPECT_EQ(lines[2].substr(11),
              "printer -> host: SEQ 100, CMD 255 (read parameter), result code 0, fields: \"0\" "
              "\"48\", status 00 00 00 00 00 00 00 00");
    EXPECT_EQ(lines[3].substr(0, 14), "           01 ");
}

TEST(FrameTrace, NamesEveryWayAnExchangeGoesWrong) {
    TracedLink line;
    // Three scripted replies serve three attempts at one command: the first ends in a NAK, the
    // second in a bad BCC, the third in a bad LEN. Then the exchange gives up and throws, so the
    // trace shows two re-sends, both still with SEQ 100.
    line.printer.Then(
        quorin::testing::NoiseThen(std::string("\x7e\x00\xff", 3), quorin::testing::Nak()));
    line.printer.Then(
        quorin::testing::SynBurst(2, 100, quorin::testing::Defective(FaultKind::kBadBcc)));
    line.printer.Then(quorin::testing::Defective(FaultKind::kBadLen));
    EXPECT_THROW(ExchangeFrame(line.link, 45, {}), DriverError);
    // The late reply carries SEQ 100 while this request is SEQ 101, so it is dropped, and the
    // proper answer after it completes the exchange without a re-send.
    line.printer.Then(quorin::testing::LateReplyThen(quorin::testing::Answer()));
    ExchangeFrame(line.link, 44, "7\t");

    const std::vector<std::string> heads = line.Headlines();
    const std::vector<std::string> expected = {
        "host -> printer: SEQ 100, CMD 45 (status), no data",
        "printer -> host: 3 byte(s) outside a frame (noise, or a wrong line speed)",
        "printer -> host: NAK: the printer rejected the frame; the host sends it again",
        "host -> printer, re-send: SEQ 100, CMD 45 (status), no data",
        "printer -> host: SYN: the printer is busy; the host waits longer",
        "printer -> host: SYN: the printer is busy; the host waits longer",
        "printer -> host: broken frame (BCC does not match the bytes): the host sends the "
        "request again",
        "host -> printer, re-send: SEQ 100, CMD 45 (status), no data",
        "printer -> host: broken frame (LEN is not a reply length): the host sends the request "
        "again",
        // The rest of the frame with the bad LEN comes while the request is still deemed on the
        // line, so the exchange reads it before it gives up.
        "printer -> host: 22 byte(s) outside a frame (noise, or a wrong line speed)",
        "host -> printer: SEQ 101, CMD 44 (feed), fields: \"7\"",
        "printer -> host: reply to another exchange (SEQ 100 CMD 44): dropped",
        "printer -> host: SEQ 101, CMD 44 (feed), result code 0, fields: \"0\", status 00 00 00 "
        "00 00 00 00 00",
    };
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(heads.size(), expected.size()) << ::testing::PrintToString(heads);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(heads[i].substr(11), expected[i]) << i;
    }
    // Times are those of the virtual line: the SYNs come 100 ms apart after the re-send.
    EXPECT_LT(heads[4].substr(0, 11), heads[5].substr(0, 11));
}

TEST(FrameTrace, ShowsTextInItsCodePageAndBarcodeValuesAsUtf8OrHex) {
    TracedLink line;
    // Text lines travel in code page 1251, whereas the barcode value after it is sent as UTF-8.
    // The last value holds the 1251 bytes of the same word; D7 followed by E5 is not valid UTF-8,
    // so the trace shows escapes instead of guessing.
    ExecuteCommand(line.link, 42, quorin::testing::Cp1251(u"Итого\t") + "0\t");
    ExecuteCommand(line.link, 84, "4\tЧек\t");
    ExecuteCommand(line.link, 84, "4\t\xD7\xE5\xEA\t");
    const std::vector<std::string> heads = line.Headlines();
    // Three requests and their replies alternate, so the requests are headlines 0, 2 and 4.
    ASSERT_EQ(heads.size(), 6U);
    EXPECT_EQ(heads[0].substr(11),
              "host -> printer: SEQ 100, CMD 42 (text line), fields: \"Итого\" \"0\"");
    EXPECT_EQ(heads[2].substr(11),
              "host -> printer: SEQ 101, CMD 84 (barcode), fields: \"4\" \"Чек\"");
    EXPECT_EQ(heads[4].substr(11),
              "host -> printer: SEQ 102, CMD 84 (barcode), fields: \"4\" \"\\xd7\\xe5\\xea\"");
}

TEST(FrameTrace, ReportsAFrameTheLineCutOffAndSpeaksRussianByDefault) {
    TracedLink line(kRussianWords);
    // Whatever is asked, the printer sends four bytes of a frame and falls silent. Three attempts
    // each leave a request and a cut-off frame, which makes the six headlines.
    line.printer.Otherwise([](const quorin::testing::ReceivedFrame&, VirtualPrinter&) {
        return std::vector<quorin::testing::Emission>{{5, "\x01\x30\x30\x34"}};
    });
    EXPECT_THROW(ExchangeFrame(line.link, 46, {}), DriverError);
    const std::vector<std::string> heads = line.Headlines();
    ASSERT_EQ(heads.size(), 6U);
    EXPECT_EQ(heads[0].substr(11), "компьютер -> принтер: SEQ 100, CMD 46 (отрезка), без данных");
    EXPECT_EQ(heads[1].substr(11),
              "принтер -> компьютер: неполный кадр: линия замолчала после 4 байт");
    EXPECT_EQ(heads[2].substr(11),
              "компьютер -> принтер, повтор: SEQ 100, CMD 46 (отрезка), без данных");
}

}  // namespace
}  // namespace quorin::hostcli

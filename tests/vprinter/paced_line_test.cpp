// The printer as a slow serial line: it takes a request no faster than the line carries it, acts
// on it only once its last byte is in, and tells when the driver wrote a frame on top of another.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "printer_under_test.h"
#include "wire_bytes.h"

namespace vprinter_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSentOverEarlier = "rx frame sent while an earlier one was still arriving";

const std::string kLineTail = "\t0\t0\t0\t0\t0\t";

// A text line whose frame is 100 bytes: 834 ms at 1200 baud.
std::string HundredByteTextLine() {
    return std::string(100 - 16 - kLineTail.size(), 'x') + kLineTail;
}

// That text line as a host writes it with SEQ 64 and 65, and the printer's replies.
const std::string kHundredBytes64 =
    Bytes({"\x01", "007>@002:", HundredByteTextLine(), "\x05", "2544", "\x03"});
const std::string kHundredBytes65 =
    Bytes({"\x01", "007>A002:", HundredByteTextLine(), "\x05", "2545", "\x03"});
const std::string kReply64 =
    Bytes({"\x01", "0035@002:0\t", "\x04", kNoStatus, "\x05", "0216", "\x03"});
const std::string kReply65 =
    Bytes({"\x01", "0035A002:0\t", "\x04", kNoStatus, "\x05", "0217", "\x03"});

TEST(PacedVirtualPrinter, AnswersOnlyOnceTheRequestAndTheReplyHaveCrossedTheLine) {
    PrinterUnderTest printer({{"--pace-baud", "1200", "--columns", "200"}, "", true});
    ASSERT_TRUE(printer.Ready());
    const auto start = Clock::now();
    ASSERT_EQ(printer.Exchange(42, HundredByteTextLine()), "0\t");
    // 100 bytes to the printer and a 27-byte reply back, ten bits a byte at 1200 baud: the line
    // cannot do it sooner, however fast the machine.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds((100 + 27) * 10 * 1000 / 1200));
    EXPECT_EQ(printer.ReadFile("log").find(kSentOverEarlier), std::string::npos);
}

TEST(PacedVirtualPrinter, CopyWrittenWhileTheFirstIsStillArrivingIsLogged) {
    PrinterUnderTest printer({{"--pace-baud", "1200", "--columns", "200"}, "", true});
    ASSERT_TRUE(printer.Ready());
    // Both copies in one write: the second is on the line before the first can have arrived.
    ASSERT_EQ(kHundredBytes64.size(), 100U);
    printer.Send(kHundredBytes64 + kHundredBytes64);
    for (int copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(printer.Read(kReply64.size()), kReply64);
    }
    const std::string log = printer.ReadFile("log");
    EXPECT_NE(log.find(std::string(kSentOverEarlier) + ": a copy of it"), std::string::npos) << log;
    EXPECT_NE(log.find("repeated reply (already executed)"), std::string::npos) << log;
}

TEST(PacedVirtualPrinter, CopyWrittenAfterTheReplyIsOnlyARepeat) {
    PrinterUnderTest printer({{"--pace-baud", "9600", "--columns", "200"}, "", true});
    ASSERT_TRUE(printer.Ready());
    for (int copy = 0; copy < 2; ++copy) {
        printer.Send(kHundredBytes65);
        EXPECT_EQ(printer.Read(kReply65.size()), kReply65);
    }
    const std::string log = printer.ReadFile("log");
    EXPECT_EQ(log.find(kSentOverEarlier), std::string::npos) << log;
    EXPECT_NE(log.find("repeated reply (already executed)"), std::string::npos) << log;
}

}  // namespace
}  // namespace vprinter_test

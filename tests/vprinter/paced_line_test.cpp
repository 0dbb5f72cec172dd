// The printer as a slow serial line: it takes a request no faster than the line carries it, acts
// on it only once its last byte is in, and tells when the driver wrote a frame on top of another.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host_wire.h"
#include "printer_under_test.h"

namespace vprinter_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSentOverEarlier = "rx frame sent while an earlier one was still arriving";

// A text line whose frame is 100 bytes: 834 ms at 1200 baud.
std::string HundredByteTextLine() {
    const std::string fields = "\t0\t0\t0\t0\t0\t";
    return std::string(100 - 16 - fields.size(), 'x') + fields;
}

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
    const std::string frame = RequestFrame(0x40, 42, HundredByteTextLine());
    printer.Send(frame + frame);
    for (int copy = 0; copy < 2; ++copy) {
        const auto reply = printer.ReadReply();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->data, "0\t");
    }
    const std::string log = printer.ReadFile("log");
    EXPECT_NE(log.find(std::string(kSentOverEarlier) + ": a copy of it"), std::string::npos) << log;
    EXPECT_NE(log.find("repeated reply (already executed)"), std::string::npos) << log;
}

TEST(PacedVirtualPrinter, CopyWrittenAfterTheReplyIsOnlyARepeat) {
    PrinterUnderTest printer({{"--pace-baud", "9600", "--columns", "200"}, "", true});
    ASSERT_TRUE(printer.Ready());
    const std::string frame = RequestFrame(0x41, 42, HundredByteTextLine());
    for (int copy = 0; copy < 2; ++copy) {
        printer.Send(frame);
        const auto reply = printer.ReadReply();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->data, "0\t");
    }
    const std::string log = printer.ReadFile("log");
    EXPECT_EQ(log.find(kSentOverEarlier), std::string::npos) << log;
    EXPECT_NE(log.find("repeated reply (already executed)"), std::string::npos) << log;
}

}  // namespace
}  // namespace vprinter_test

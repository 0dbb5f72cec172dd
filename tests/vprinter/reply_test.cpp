// The printer program on its pseudo-terminal: frames written out byte for byte go in, and the
// replies come back whole, in order, at any line speed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer_under_test.h"
#include "wire_bytes.h"

namespace vprinter_test {
namespace {

const std::string kNak = "\x15";

// Status requests (45) as a host writes them, and the printer's sound replies to them.
const std::string kStatusRequest32 = Bytes({"\x01", "002: 002=", "\x05", "01<0", "\x03"});
const std::string kStatusRequest40 = Bytes({"\x01", "002:(002=", "\x05", "01<8", "\x03"});
const std::string kStatusRequest41 = Bytes({"\x01", "002:)002=", "\x05", "01<9", "\x03"});
const std::string kStatusRequest50 = Bytes({"\x01", "002:2002=", "\x05", "01=2", "\x03"});
const std::string kStatusReply40 =
    Bytes({"\x01", "0035(002=0\t", "\x04", kNoStatus, "\x05", "0201", "\x03"});
const std::string kStatusReply41 =
    Bytes({"\x01", "0035)002=0\t", "\x04", kNoStatus, "\x05", "0202", "\x03"});
const std::string kStatusReply50 =
    Bytes({"\x01", "00352002=0\t", "\x04", kNoStatus, "\x05", "020;", "\x03"});
// The print width (255) asked with SEQ 51, and the answer of a 48-column printer.
const std::string kColumnsRequest51 =
    Bytes({"\x01", "003:300??PrintColumns\t0\t\t", "\x05", "071<", "\x03"});
const std::string kColumnsReply51 =
    Bytes({"\x01", "0038300??0\t48\t", "\x04", kNoStatus, "\x05", "0293", "\x03"});
// A text line "Once" (42) with SEQ 60, and its reply.
const std::string kOnceRequest60 =
    Bytes({"\x01", "0039<002:Once\t0\t0\t0\t0\t0\t", "\x05", "0484", "\x03"});
const std::string kOnceReply60 =
    Bytes({"\x01", "0035<002:0\t", "\x04", kNoStatus, "\x05", "0212", "\x03"});
const std::string kOnceRequest61 =
    Bytes({"\x01", "0039=002:Once\t0\t0\t0\t0\t0\t", "\x05", "0485", "\x03"});
const std::string kOnceReply61 =
    Bytes({"\x01", "0035=002:0\t", "\x04", kNoStatus, "\x05", "0213", "\x03"});

TEST(VirtualPrinterReply, StatusReplyIsAWholeFrameEchoingTheRequest) {
    PrinterUnderTest printer({{"--status", "01 02 08 20 40 80 FF 00"}, "", false});
    ASSERT_TRUE(printer.Ready());
    printer.Send(kStatusRequest32);
    EXPECT_EQ(printer.Read(27),
              Bytes({"\x01", "0035 002=0\t", "\x04", "\x01\x02\x08\x20\x40\x80\xFF", kNul, "\x05",
                     "03>3", "\x03"}));
}

TEST(VirtualPrinterReply, StatusBytesDefaultToZero) {
    PrinterUnderTest printer({{}, "", false});
    ASSERT_TRUE(printer.Ready());
    printer.Send(kStatusRequest40);
    EXPECT_EQ(printer.Read(kStatusReply40.size()), kStatusReply40);
}

TEST(VirtualPrinterReply, OptionsSetTheWidthAndTheModelName) {
    PrinterUnderTest printer({{"--columns", "32", "--model", "ЗОРМ-100Ф"}, "", false});
    ASSERT_TRUE(printer.Ready());
    EXPECT_EQ(printer.Exchange(255, "PrintColumns\t0\t\t"), "0\t32\t");
    EXPECT_EQ(printer.Exchange(90, "1\t"), "0\t\xC7\xCE\xD0\xCC-100\xD4\t");
}

TEST(VirtualPrinterReply, BadRequestFrameIsAnsweredWithNak) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    std::string bad_bcc = kStatusRequest40;
    bad_bcc[bad_bcc.size() - 2] = '9';
    printer.Send(bad_bcc);
    EXPECT_EQ(printer.Read(1), kNak);
    // The printer is back to hunting for a frame start and answers the next good one.
    printer.Send(kStatusRequest41);
    EXPECT_EQ(printer.Read(kStatusReply41.size()), kStatusReply41);
    EXPECT_NE(printer.ReadFile("log").find("rx bad frame: BCC 0x01C9 where the bytes sum to "
                                           "0x01C8 => NAK"),
              std::string::npos);
}

TEST(VirtualPrinterReply, BytesBeforeTheFrameStartAreIgnored) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    printer.Send(std::string("\x00\x03\xFFnoise", 8) + kStatusRequest40);
    EXPECT_EQ(printer.Read(kStatusReply40.size()), kStatusReply40);
    EXPECT_NE(
        printer.ReadFile("log").find("rx 8 byte(s) outside any frame: \"\\x00\\x03\\xFFnoise\""),
        std::string::npos);
}

TEST(VirtualPrinterReply, FrameThatStopsHalfwayIsDroppedWithoutAnswer) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    printer.Send(kStatusRequest40.substr(0, 7));
    ASSERT_TRUE(printer.WaitForText("log", "rx incomplete frame dropped"));
    EXPECT_NE(printer.ReadFile("log").find("\"\\x01002:(0\""), std::string::npos);
    // Nothing was sent for the broken frame: the next bytes on the line answer the whole one.
    printer.Send(kStatusRequest41);
    EXPECT_EQ(printer.Read(kStatusReply41.size()), kStatusReply41);
}

TEST(VirtualPrinterReply, FramesWrittenTogetherAreAnsweredInOrder) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    printer.Send(kStatusRequest50 + kColumnsRequest51);
    EXPECT_EQ(printer.Read(kStatusReply50.size()), kStatusReply50);
    EXPECT_EQ(printer.Read(kColumnsReply51.size()), kColumnsReply51);
}

TEST(VirtualPrinterReply, ResentFrameIsAnsweredAgainWithoutPrintingTwice) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    printer.Send(kOnceRequest60);
    EXPECT_EQ(printer.Read(kOnceReply60.size()), kOnceReply60);
    printer.Send(kOnceRequest60);
    EXPECT_EQ(printer.Read(kOnceReply60.size()), kOnceReply60);
    EXPECT_EQ(printer.ReadFile("output"), "Once\n");

    // The same text under the next sequence number is a new line.
    printer.Send(kOnceRequest61);
    EXPECT_EQ(printer.Read(kOnceReply61.size()), kOnceReply61);
    EXPECT_EQ(printer.ReadFile("output"), "Once\nOnce\n");
}

TEST(VirtualPrinterReply, PacedLineStillCarriesWholeReplies) {
    PrinterUnderTest printer({{"--pace-baud", "19200"}, "", false});
    ASSERT_TRUE(printer.Ready());
    printer.Send(kStatusRequest40);
    EXPECT_EQ(printer.Read(kStatusReply40.size()), kStatusReply40);
    EXPECT_EQ(printer.Exchange(255, "PrintColumns\t0\t\t"), "0\t48\t");
    EXPECT_EQ(printer.Exchange(90, "1\t"), "0\tZORM-100\t");
}

}  // namespace
}  // namespace vprinter_test

// The printer's answers on the wire: frame layout, fields of each command, and its own checks of
// the frames it receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_wire.h"
#include "printer_under_test.h"

namespace vprinter_test {
namespace {

const std::string kLineTail = "\t0\t0\t0\t0\t0\t";

TEST(VirtualPrinterReply, StatusReplyIsAWholeFrameEchoingTheRequest) {
    PrinterUnderTest printer({{"--status", "01 02 08 20 40 80 FF 00"}, "", false});
    ASSERT_TRUE(printer.Ready());

    const unsigned char seq = printer.SendRequest(45, "");
    std::string before;
    const auto reply = printer.ReadReply(&before);
    ASSERT_TRUE(reply);

    EXPECT_EQ(before, "");
    EXPECT_EQ(reply->frame.size(), 2U + 25U);
    EXPECT_EQ(reply->len, 2 + 51);
    EXPECT_EQ(reply->seq, seq);
    EXPECT_EQ(reply->cmd, "002=");
    EXPECT_EQ(reply->data, "0\t");
    EXPECT_EQ(reply->eot, kEot);
    EXPECT_EQ(reply->status, std::string("\x01\x02\x08\x20\x40\x80\xFF\x00", 8));
    EXPECT_EQ(reply->enq, kEnq);
    EXPECT_EQ(reply->bcc, reply->computed_bcc);
    EXPECT_EQ(reply->etx, kEtx);
}

TEST(VirtualPrinterReply, StatusBytesDefaultToZero) {
    PrinterUnderTest printer({{}, "", false});
    ASSERT_TRUE(printer.Ready());
    printer.SendRequest(45, "");
    const auto reply = printer.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, std::string(8, '\0'));
}

struct CommandCase {
    const char* what;
    std::vector<std::string> arguments;
    std::uint16_t command;
    std::string data;
    std::string reply_data;
};

TEST(VirtualPrinterReply, CommandsAnswerWithTheirFields) {
    const std::vector<CommandCase> cases = {
        {"print width", {}, 255, "PrintColumns\t0\t\t", "0\t48\t"},
        {"configured width", {"--columns", "32"}, 255, "PrintColumns\t0\t\t", "0\t32\t"},
        {"width the driver must refuse", {"--columns", "0"}, 255, "PrintColumns\t0\t\t", "0\t0\t"},
        {"other parameter", {}, 255, "PrintRows\t0\t\t", "3\t"},
        {"model name", {}, 90, "1\t", "0\tZORM-100\t"},
        {"Cyrillic model name",
         {"--model", "ЗОРМ-100Ф"},
         90,
         "1\t",
         "0\t" + Cp1251("ЗОРМ-100Ф") + "\t"},
        {"model name with another selector", {}, 90, "2\t", "2\t"},
        {"text line", {}, 42, "Hello" + kLineTail, "0\t"},
        {"Cyrillic text line", {}, 42, Cp1251("Привет") + kLineTail, "0\t"},
        {"line as wide as the paper", {"--columns", "4"}, 42, "ABCD" + kLineTail, "0\t"},
        {"line wider than the paper", {"--columns", "4"}, 42, "ABCDE" + kLineTail, "5\t"},
        {"text line without its attributes", {}, 42, "Hello\t", "2\t"},
        {"text line without a final TAB", {}, 42, "Hello\t0\t0\t0\t0\t0", "2\t"},
        {"empty text line", {}, 42, kLineTail, "2\t"},
        {"text line with a control byte", {}, 42, "A\x7F" + kLineTail, "2\t"},
        {"EAN-13", {}, 84, "2\t4006381333931\t", "0\t"},
        {"EAN-13 with a wrong check digit", {}, 84, "2\t4006381333932\t", "0\t"},
        {"EAN-13 with twelve digits", {}, 84, "2\t400638133393\t", "4\t"},
        {"EAN-8", {}, 84, "1\t96385074\t", "0\t"},
        {"ITF-14", {}, 84, "5\t15400141288763\t", "0\t"},
        {"ITF-14 with a letter", {}, 84, "5\t1540014128876A\t", "4\t"},
        {"Code 128 of 3 bytes", {}, 84, "3\tABC\t", "0\t"},
        {"Code 128 of 2 bytes", {}, 84, "3\tAB\t", "4\t"},
        {"Code 128 with a Cyrillic letter", {}, 84, "3\tAB" + Cp1251("Ж") + "\t", "4\t"},
        {"QR with Cyrillic letters", {}, 84, "4\t" + Cp1251("Чек для Ёлки") + "\t", "0\t"},
        {"PDF417 of 400 bytes", {}, 84, "7\t" + std::string(400, 'P') + "\t", "0\t"},
        {"PDF417 of 401 bytes", {}, 84, "7\t" + std::string(401, 'P') + "\t", "4\t"},
        {"barcode type 6", {}, 84, "6\t12345\t", "4\t"},
        {"feed", {}, 44, "7\t", "0\t"},
        {"feed without a number", {}, 44, "x\t", "2\t"},
        {"cut", {}, 46, "", "0\t"},
        {"cut with data", {}, 46, "1\t", "2\t"},
        {"status with data", {}, 45, "1\t", "2\t"},
        {"unknown command", {}, 77, "", "1\t"},
        {"text of its own error", {}, 100, "1\t", "0\t1\t" + Cp1251("Неизвестная команда") + "\t"},
        {"text of a long line",
         {},
         100,
         "5\t",
         "0\t5\t" + Cp1251("Строка длиннее ширины печати") + "\t"},
        {"text of an unknown error",
         {},
         100,
         "-999\t",
         "0\t-999\t" + Cp1251("Нет описания ошибки") + "\t"},
        {"text of a code that is no number", {}, 100, "x\t", "2\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterUnderTest printer({c.arguments, "", false});
        ASSERT_TRUE(printer.Ready());
        EXPECT_EQ(printer.Exchange(c.command, c.data), c.reply_data);
    }
}

TEST(VirtualPrinterReply, LargestRequestIsAccepted) {
    PrinterUnderTest printer({{}, "", false});
    ASSERT_TRUE(printer.Ready());
    // 496 data bytes make the largest frame a driver sends, 512 bytes.
    const std::string data = "7\t" + std::string(493, 'Q') + "\t";
    ASSERT_EQ(RequestFrame(40, 84, data).size(), 512U);
    EXPECT_EQ(printer.Exchange(84, data), "4\t");  // too long for PDF417, but a whole frame
}

TEST(VirtualPrinterReply, BadRequestFramesAreAnsweredWithNak) {
    const std::string good = RequestFrame(40, 45, "");
    std::string bad_bcc = good;
    bad_bcc[good.size() - 2] = static_cast<char>(bad_bcc[good.size() - 2] + 1);
    std::string no_etx = good;
    no_etx.back() = 0x00;
    std::string no_enq = good;
    no_enq[10] = 0x00;
    std::string len_too_small = good;
    len_too_small.replace(1, 4, Nibbles(41));
    std::string len_too_large = RequestFrame(40, 45, "");
    len_too_large.replace(1, 4, Nibbles(42 + 497));
    std::string len_not_nibbles = good;
    len_not_nibbles[2] = 'Z';

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"wrong BCC", bad_bcc},
        {"no ETX", no_etx},
        {"no ENQ", no_enq},
        {"LEN below the smallest request", len_too_small},
        {"LEN beyond the largest request", len_too_large},
        {"LEN not nibbles", len_not_nibbles},
    };
    for (const auto& [what, frame] : cases) {
        SCOPED_TRACE(what);
        PrinterUnderTest printer;
        ASSERT_TRUE(printer.Ready());
        printer.Send(frame);
        EXPECT_EQ(printer.Read(1), std::string(1, kNak));
        // The printer is back to hunting for a frame start and answers the next good one.
        EXPECT_EQ(printer.Exchange(45, ""), "0\t");
        EXPECT_NE(printer.ReadFile("log").find("rx bad frame: "), std::string::npos);
    }
}

TEST(VirtualPrinterReply, BytesBeforeTheFrameStartAreIgnored) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    printer.Send(std::string("\x00\x03\xFFnoise", 8));
    EXPECT_EQ(printer.Exchange(45, ""), "0\t");
    EXPECT_NE(
        printer.ReadFile("log").find("rx 8 byte(s) outside any frame: \"\\x00\\x03\\xFFnoise\""),
        std::string::npos);
}

TEST(VirtualPrinterReply, FrameThatStopsHalfwayIsDroppedWithoutAnswer) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    const std::string frame = RequestFrame(40, 45, "");
    printer.Send(frame.substr(0, 7));
    ASSERT_TRUE(printer.WaitForText("log", "rx incomplete frame dropped"));
    EXPECT_NE(printer.ReadFile("log").find("\"\\x01002:(0\""), std::string::npos);
    // Nothing was sent for the broken frame: the next bytes on the line answer the whole one.
    printer.Send(RequestFrame(41, 45, ""));
    std::string before;
    const auto reply = printer.ReadReply(&before);
    ASSERT_TRUE(reply);
    EXPECT_EQ(before, "");
    EXPECT_EQ(reply->seq, 41);
}

TEST(VirtualPrinterReply, FramesWrittenTogetherAreAnsweredInOrder) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    printer.Send(RequestFrame(50, 45, "") + RequestFrame(51, 255, "PrintColumns\t0\t\t"));
    const auto first = printer.ReadReply();
    const auto second = printer.ReadReply();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->seq, 50);
    EXPECT_EQ(second->seq, 51);
    EXPECT_EQ(second->data, "0\t48\t");
}

TEST(VirtualPrinterReply, ResentFrameIsAnsweredAgainWithoutPrintingTwice) {
    PrinterUnderTest printer;
    ASSERT_TRUE(printer.Ready());
    const std::string frame = RequestFrame(60, 42, "Once" + kLineTail);
    printer.Send(frame);
    const auto first = printer.ReadReply();
    printer.Send(frame);
    const auto second = printer.ReadReply();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->frame, first->frame);
    EXPECT_EQ(printer.ReadFile("output"), "Once\n");

    // The same text under the next sequence number is a new line.
    printer.Send(RequestFrame(61, 42, "Once" + kLineTail));
    ASSERT_TRUE(printer.ReadReply());
    EXPECT_EQ(printer.ReadFile("output"), "Once\nOnce\n");
}

TEST(VirtualPrinterReply, PacedLineStillCarriesWholeReplies) {
    PrinterUnderTest printer({{"--pace-baud", "19200"}, "", false});
    ASSERT_TRUE(printer.Ready());
    EXPECT_EQ(printer.Exchange(255, "PrintColumns\t0\t\t"), "0\t48\t");
    EXPECT_EQ(printer.Exchange(90, "1\t"), "0\tZORM-100\t");
}

}  // namespace
}  // namespace vprinter_test

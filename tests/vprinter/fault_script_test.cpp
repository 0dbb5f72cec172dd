// Faults injected by the script file: each rule bends the printer's answer in one documented way
// and only for the frames it targets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_wire.h"
#include "printer_under_test.h"

namespace vprinter_test {
namespace {

const std::string kLineTail = "\t0\t0\t0\t0\t0\t";

PrinterUnderTest::Setup WithScript(std::string script) {
    return PrinterUnderTest::Setup{{}, std::move(script), true};
}

TEST(VirtualPrinterFaults, NakRefusesTheNextFramesUntilTheCountIsUsed) {
    PrinterUnderTest printer(WithScript("nak count=2\n"));
    ASSERT_TRUE(printer.Ready());
    const std::string frame = RequestFrame(70, 42, "Line" + kLineTail);
    printer.Send(frame);
    EXPECT_EQ(printer.Read(1), std::string(1, kNak));
    printer.Send(frame);
    EXPECT_EQ(printer.Read(1), std::string(1, kNak));
    printer.Send(frame);
    const auto reply = printer.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->seq, 70);
    EXPECT_EQ(reply->data, "0\t");
    // Refused frames were not carried out.
    EXPECT_EQ(printer.ReadFile("output"), "Line\n");
}

TEST(VirtualPrinterFaults, CountAllKeepsRefusingThatCommandOnly) {
    PrinterUnderTest printer(WithScript("nak cmd=46 count=all\n"));
    ASSERT_TRUE(printer.Ready());
    for (int send = 0; send < 3; ++send) {
        printer.SendRequest(46, "");
        EXPECT_EQ(printer.Read(1), std::string(1, kNak));
    }
    EXPECT_EQ(printer.Exchange(45, ""), "0\t");
}

TEST(VirtualPrinterFaults, SilentFrameGetsNoAnswerAndIsNotCarriedOut) {
    PrinterUnderTest printer(WithScript("silent cmd=42\n"));
    ASSERT_TRUE(printer.Ready());
    printer.Send(RequestFrame(80, 42, "Lost" + kLineTail));
    printer.Send(RequestFrame(81, 42, "Kept" + kLineTail));
    std::string before;
    const auto reply = printer.ReadReply(&before);
    ASSERT_TRUE(reply);
    // The first byte on the line belongs to the answer of the second frame.
    EXPECT_EQ(before, "");
    EXPECT_EQ(reply->seq, 81);
    EXPECT_EQ(printer.ReadFile("output"), "Kept\n");
    EXPECT_NE(
        printer.ReadFile("log").find("CMD=42 DATA=\"Lost\\t0\\t0\\t0\\t0\\t0\\t\" => no answer; "
                                     "script: silent (line 1)"),
        std::string::npos);
}

TEST(VirtualPrinterFaults, ErrorRefusesTheNthOccurrenceAndItsTextComesFromCommand100) {
    PrinterUnderTest printer(
        WithScript("# paper runs out on the second line\n"
                   "error code=7 text=\"Нет бумаги\" cmd=42 nth=2\n"));
    ASSERT_TRUE(printer.Ready());
    EXPECT_EQ(printer.Exchange(42, "First" + kLineTail), "0\t");
    EXPECT_EQ(printer.Exchange(45, ""), "0\t");
    EXPECT_EQ(printer.Exchange(42, "Second" + kLineTail), "7\t");
    EXPECT_EQ(printer.Exchange(100, "7\t"), "0\t7\t" + Cp1251("Нет бумаги") + "\t");
    EXPECT_EQ(printer.Exchange(42, "Third" + kLineTail), "0\t");
    EXPECT_EQ(printer.ReadFile("output"), "First\nThird\n");
}

TEST(VirtualPrinterFaults, ErrorWithoutTextKeepsThePrintersOwnText) {
    PrinterUnderTest printer(WithScript("error code=-5 cmd=45\n"));
    ASSERT_TRUE(printer.Ready());
    EXPECT_EQ(printer.Exchange(45, ""), "-5\t");
    EXPECT_EQ(printer.Exchange(100, "-5\t"), "0\t-5\t" + Cp1251("Нет описания ошибки") + "\t");
}

TEST(VirtualPrinterFaults, SynBytesComeBeforeTheReply) {
    PrinterUnderTest printer(WithScript("syn ms=250 every=50 cmd=45\n"));
    ASSERT_TRUE(printer.Ready());
    const unsigned char seq = printer.SendRequest(45, "");
    std::string before;
    const auto reply = printer.ReadReply(&before);
    ASSERT_TRUE(reply);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.find_first_not_of(kSyn), std::string::npos);
    EXPECT_EQ(reply->seq, seq);
    EXPECT_EQ(reply->bcc, reply->computed_bcc);
}

TEST(VirtualPrinterFaults, NoiseComesBeforeTheFrameStart) {
    PrinterUnderTest printer(WithScript("noise bytes=10\n"));
    ASSERT_TRUE(printer.Ready());
    printer.SendRequest(45, "");
    std::string before;
    const auto reply = printer.ReadReply(&before);
    ASSERT_TRUE(reply);
    EXPECT_EQ(before, std::string("\x00\x03\xFF\x7E\x04\x30\x0A\x00\x03\xFF", 10));
    EXPECT_EQ(reply->data, "0\t");
}

TEST(VirtualPrinterFaults, LateDuplicateRepeatsThePreviousExchangesReplyFirst) {
    PrinterUnderTest printer(WithScript("late-duplicate cmd=42\n"));
    ASSERT_TRUE(printer.Ready());
    printer.SendRequest(45, "");
    const auto status_reply = printer.ReadReply();
    ASSERT_TRUE(status_reply);

    const unsigned char seq = printer.SendRequest(42, "Line" + kLineTail);
    const auto late = printer.ReadReply();
    const auto reply = printer.ReadReply();
    ASSERT_TRUE(late && reply);
    EXPECT_EQ(late->frame, status_reply->frame);
    EXPECT_EQ(reply->seq, seq);
    EXPECT_EQ(reply->cmd, Nibbles(42));
}

TEST(VirtualPrinterFaults, LateDuplicateOnTheFirstExchangeCarriesThePreviousSeq) {
    PrinterUnderTest printer(WithScript("late-duplicate\n"));
    ASSERT_TRUE(printer.Ready());
    printer.Send(RequestFrame(32, 45, ""));
    const auto late = printer.ReadReply();
    const auto reply = printer.ReadReply();
    ASSERT_TRUE(late && reply);
    EXPECT_EQ(late->seq, 255);  // the number before 32 in the driver's cycle
    EXPECT_EQ(late->bcc, late->computed_bcc);
    EXPECT_EQ(reply->seq, 32);
}

TEST(VirtualPrinterFaults, BadBccSpoilsOnlyTheChecksumAndTheResendIsAnsweredProperly) {
    PrinterUnderTest printer(WithScript("bad-bcc cmd=42\n"));
    ASSERT_TRUE(printer.Ready());
    const std::string frame = RequestFrame(90, 42, "Line" + kLineTail);
    printer.Send(frame);
    const auto spoilt = printer.ReadReply();
    ASSERT_TRUE(spoilt);
    ASSERT_TRUE(spoilt->bcc);
    EXPECT_NE(*spoilt->bcc, spoilt->computed_bcc);
    EXPECT_EQ(spoilt->data, "0\t");

    printer.Send(frame);
    const auto good = printer.ReadReply();
    ASSERT_TRUE(good);
    EXPECT_EQ(good->bcc, good->computed_bcc);
    EXPECT_EQ(good->seq, 90);
    EXPECT_EQ(printer.ReadFile("output"), "Line\n");
}

TEST(VirtualPrinterFaults, BadLenWritesTheGivenLengthOverAWholeFrame) {
    PrinterUnderTest printer(WithScript("bad-len value=50\n"));
    ASSERT_TRUE(printer.Ready());
    printer.SendRequest(45, "");
    const ReplyParts reply = SplitReply(printer.Read(27));
    EXPECT_EQ(reply.len, 50);
    EXPECT_EQ(reply.data, "0\t");
    EXPECT_EQ(reply.bcc, reply.computed_bcc);
}

struct MissingByteCase {
    const char* rule;
    char ReplyParts::*field;
    char expected;
};

TEST(VirtualPrinterFaults, MissingControlByteIsReplacedAndTheRestStaysRight) {
    const std::vector<MissingByteCase> cases = {
        {"no-eot", &ReplyParts::eot, kEot},
        {"no-enq", &ReplyParts::enq, kEnq},
        {"no-etx", &ReplyParts::etx, kEtx},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        PrinterUnderTest printer(WithScript(std::string(c.rule) + "\n"));
        ASSERT_TRUE(printer.Ready());
        printer.SendRequest(45, "");
        const ReplyParts reply = SplitReply(printer.Read(27));
        for (const auto& check : cases) {
            EXPECT_EQ(reply.*check.field, check.field == c.field ? '\0' : check.expected);
        }
        EXPECT_EQ(reply.bcc, reply.computed_bcc);
        EXPECT_EQ(reply.data, "0\t");
    }
}

TEST(VirtualPrinterFaults, WrongSeqAndWrongCmdAnswerAnotherExchange) {
    {
        PrinterUnderTest printer(WithScript("wrong-seq\n"));
        ASSERT_TRUE(printer.Ready());
        printer.Send(RequestFrame(255, 45, ""));
        const auto reply = printer.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->seq, 32);
        EXPECT_EQ(reply->cmd, Nibbles(45));
    }
    {
        PrinterUnderTest printer(WithScript("wrong-cmd\n"));
        ASSERT_TRUE(printer.Ready());
        const unsigned char seq = printer.SendRequest(45, "");
        const auto reply = printer.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->seq, seq);
        EXPECT_EQ(reply->cmd, Nibbles(46));
        EXPECT_EQ(reply->bcc, reply->computed_bcc);
    }
}

TEST(VirtualPrinterFaults, FieldsReplaceTheReplyDataByteForByte) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fields data=\"0\"", "0"},
        {"fields data=\"\"", ""},
        {"fields data=\"+0\\t\"", "+0\t"},
        {"fields data=\"0\\t201\\t\" cmd=255", "0\t201\t"},
        {"fields data=\"0\\t\\x98ЗОРМ\\t\"", "0\t\x98" + Cp1251("ЗОРМ") + "\t"},
    };
    for (const auto& [rule, data] : cases) {
        SCOPED_TRACE(rule);
        PrinterUnderTest printer(WithScript(rule + "\n"));
        ASSERT_TRUE(printer.Ready());
        const std::uint16_t command = rule.find("cmd=255") != std::string::npos ? 255 : 45;
        printer.SendRequest(command, command == 255 ? "PrintColumns\t0\t\t" : "");
        const auto reply = printer.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->data, data);
        EXPECT_EQ(reply->len, data.size() + 51);
    }
}

TEST(VirtualPrinterFaults, StatusRuleChangesOnlyTheTargetedReply) {
    PrinterUnderTest printer(WithScript("status bytes=\"00 00 08 00 00 00 00 00\" cmd=45 nth=2\n"));
    ASSERT_TRUE(printer.Ready());
    std::vector<std::string> statuses;
    for (int i = 0; i < 3; ++i) {
        printer.SendRequest(45, "");
        const auto reply = printer.ReadReply();
        ASSERT_TRUE(reply);
        statuses.push_back(reply->status);
    }
    EXPECT_EQ(statuses[0], std::string(8, '\0'));
    EXPECT_EQ(statuses[1], std::string("\x00\x00\x08\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(statuses[2], std::string(8, '\0'));
}

TEST(VirtualPrinterFaults, RulesCountOnlyTheFramesOfTheirCommand) {
    PrinterUnderTest printer(WithScript("nak cmd=42 nth=2 count=2\n"));
    ASSERT_TRUE(printer.Ready());
    EXPECT_EQ(printer.Exchange(42, "A" + kLineTail), "0\t");
    EXPECT_EQ(printer.Exchange(45, ""), "0\t");
    printer.SendRequest(42, "B" + kLineTail);
    EXPECT_EQ(printer.Read(1), std::string(1, kNak));
    EXPECT_EQ(printer.Exchange(45, ""), "0\t");
    printer.SendRequest(42, "C" + kLineTail);
    EXPECT_EQ(printer.Read(1), std::string(1, kNak));
    EXPECT_EQ(printer.Exchange(42, "D" + kLineTail), "0\t");
    EXPECT_EQ(printer.ReadFile("output"), "A\nD\n");
}

// The client's end of the line at `speed`, as a driver sets it; the printer's end sees it.
void SetClientLineSpeed(const std::string& slave_path, speed_t speed) {
    const int fd = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    EXPECT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
    close(fd);
}

TEST(VirtualPrinterFaults, LineSpeedRuleHearsOnlyAClientAtThatSpeed) {
    PrinterUnderTest printer(WithScript("line-speed baud=9600\nnak cmd=42\n"));
    ASSERT_TRUE(printer.Ready());
    SetClientLineSpeed(printer.SlavePath(), B115200);
    printer.SendRequest(42, "Lost" + kLineTail);
    EXPECT_EQ(printer.Read(2), "\xF8\x80");
    EXPECT_NE(printer.ReadFile("log").find("sent at 115200 baud while the printer runs at 9600"),
              std::string::npos);

    SetClientLineSpeed(printer.SlavePath(), B9600);
    // The garbled frame was not counted by the other rules: the first text line still meets
    // the NAK.
    printer.SendRequest(42, "Kept" + kLineTail);
    EXPECT_EQ(printer.Read(1), std::string(1, kNak));
    EXPECT_EQ(printer.Exchange(42, "Kept" + kLineTail), "0\t");
    EXPECT_EQ(printer.ReadFile("output"), "Kept\n");
}

TEST(VirtualPrinterFaults, BrokenScriptStopsThePrinterNamingTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nakk\n", ":1: unknown action \"nakk\""},
        {"# comment\n\nsyn cmd=45\n", ":3: syn needs ms="},
        {"error code=0\n", ":1: code=0 is success, not an error"},
        {"nak cmd=70000\n", ":1: cmd=70000 is not a number from 0 to 65535"},
        {"nak nth=0\n", ":1: nth=0 is not a number from 1 to 1000000"},
        {"nak colour=red\n", ":1: \"colour\" does not apply to nak"},
        {"nak cmd=1 cmd=2\n", ":1: \"cmd\" given twice"},
        {"nak cmd\n", ":1: expected key=value, found \"cmd\""},
        {"error code=5 text=\"open\n", ":1: quoted value is not closed"},
        {"fields data=\"\\q\"\n", ":1: unknown escape \\q"},
        {"status bytes=\"00 11\"\n", ":1: bytes=00 11 is not 8 bytes in hexadecimal"},
        {"error code=5 text=\"ä\"\n", ":1: quoted text has characters outside code page 1251"},
        {"line-speed\n", ":1: line-speed needs baud="},
        {"line-speed baud=300\n", ":1: baud=300 is not a number from 1200 to 115200"},
    };
    for (const auto& [script, message] : cases) {
        SCOPED_TRACE(script);
        const RunResult result = RunToEnd({}, script);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.error_output.find("script" + message), std::string::npos)
            << result.error_output;
    }
}

}  // namespace
}  // namespace vprinter_test

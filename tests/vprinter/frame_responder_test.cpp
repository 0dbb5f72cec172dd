// The printer's answer to each request frame, as the shared core gives it: the reply frame byte
// for byte, and the faults a script bends it with, each only for the frames it targets.
#include "core/frame_responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/fault_script.h"
#include "core/virtual_printer.h"
#include "wire_bytes.h"

namespace vprinter_test {
namespace {

// Ends the text field and adds five zero fields, so the DATA of a text line is its text plus these
// 11 bytes.
const std::string kLineTail = "\t0\t0\t0\t0\t0\t";

// Replies to the status command (45) with "0\t", written out as a host reads them: SOH, LEN,
// SEQ, CMD, DATA, EOT, STATUS, ENQ, BCC, ETX.
const std::string kStatusReply40 =
    Bytes({"\x01", "0035(002=0\t", "\x04", kNoStatus, "\x05", "0201", "\x03"});
// LEN and BCC travel as four bytes, each 0x30 plus one hexadecimal digit, so the digit F appears
// as "?". With SEQ 40 the bytes from LEN through ENQ add up to 513; SEQ 32 takes off 8, and 505 is
// 0x1F9, sent as "01?9".
const std::string kStatusReply32 =
    Bytes({"\x01", "0035 002=0\t", "\x04", kNoStatus, "\x05", "01?9", "\x03"});
// The literal is split after \xFF because a hexadecimal escape would swallow the digits behind it.
// With SEQ 255 the sum is 728, or 0x2D8, sent as "02=8".
const std::string kStatusReply255 =
    Bytes({"\x01", "0035\xFF", "002=0\t", "\x04", kNoStatus, "\x05", "02=8", "\x03"});

// value() throws when the conversion fails, so a text the code page cannot hold stops the test
// instead of comparing wrong bytes.
std::string Cp1251(std::string_view utf8) { return vprinter::Utf8ToCp1251(utf8).value(); }

// A request as the reader hands it on. Its bytes matter only in telling a re-sent frame from a
// new one, so they stand in as its fields.
vprinter::RequestFrame Request(unsigned char seq, std::uint16_t command, std::string data) {
    // Must be built while data still holds its text, since the next statement moves it away. Equal
    // arguments give equal bytes here, and that is how the tests make a re-sent frame.
    std::string wire = std::to_string(seq) + "/" + std::to_string(command) + "/" + data;
    return vprinter::RequestFrame{seq, command, std::move(data), std::move(wire)};
}

// The printer with its default settings and a script, as the program runs them.
class Responder {
public:
    // Members are initialised in the order of their declaration, not of this list, so script_ and
    // printer_ must stay declared above responder_, which is built from both.
    explicit Responder(const std::string& script = "")
        : script_(vprinter::FaultScript::Parse(script, "script")),
          printer_(vprinter::PrinterConfig{}),
          responder_(printer_, script_) {}

    vprinter::Answer Respond(const vprinter::RequestFrame& request) {
        return responder_.Respond(request);
    }
    // The reply DATA of a sound answer.
    std::string Exchange(unsigned char seq, std::uint16_t command, std::string data) {
        // A silent or refused answer fails the test without ending it; the reply data is still
        // returned, so the caller's own comparison runs as well.
        const vprinter::Answer answer = Respond(Request(seq, command, std::move(data)));
        EXPECT_FALSE(answer.silent || answer.nak);
        return answer.outcome.reply_data;
    }

private:
    vprinter::FaultScript script_;
    vprinter::VirtualPrinter printer_;
    vprinter::FrameResponder responder_;
};

// What reached the paper, as its text.
std::string Printed(const vprinter::Answer& answer) {
    // An answer without paper gives an empty string, so callers can append the result of refused
    // and accepted frames alike. Where the absence of paper is the point, the tests look at
    // outcome.paper itself.
    return answer.outcome.paper ? answer.outcome.paper->bytes : std::string();
}

TEST(VirtualPrinterAnswers, SoundReplyIsAWholeFrameEchoingTheRequest) {
    Responder printer;
    const vprinter::Answer answer = printer.Respond(Request(40, 45, ""));
    EXPECT_EQ(answer.frame, kStatusReply40);
    EXPECT_EQ(answer.late, "");
    EXPECT_EQ(answer.noise, "");
    // The log shows the tab as the two characters \t and the status as eight hexadecimal bytes.
    EXPECT_EQ(answer.log,
              "rx SEQ=40 CMD=45 DATA=\"\" => reply DATA=\"0\\t\" "
              "STATUS=00 00 00 00 00 00 00 00");
}

// Both requests carry SEQ 60 and identical bytes. The second gets the same reply frame, but its
// answer is marked as a repeat and holds no paper.
TEST(VirtualPrinterAnswers, ResentFrameIsAnsweredAgainWithoutPrintingTwice) {
    Responder printer;
    const vprinter::Answer first = printer.Respond(Request(60, 42, "Once" + kLineTail));
    const vprinter::Answer again = printer.Respond(Request(60, 42, "Once" + kLineTail));
    EXPECT_EQ(Printed(first), "Once");
    EXPECT_TRUE(again.repeat);
    EXPECT_EQ(again.frame, first.frame);
    EXPECT_FALSE(again.outcome.paper);
    EXPECT_NE(again.log.find("repeated reply (already executed)"), std::string::npos);
    // The same text under the next sequence number is a new line.
    EXPECT_EQ(Printed(printer.Respond(Request(61, 42, "Once" + kLineTail))), "Once");
}

// The rule names no command, so it takes the first two frames to arrive. Sending one frame three
// times also shows that a refused frame is not remembered as executed: otherwise the third would
// come back as a repeat and print nothing.
TEST(VirtualPrinterFaults, NakRefusesTheNextFramesUntilTheCountIsUsed) {
    Responder printer("nak count=2\n");
    const vprinter::RequestFrame frame = Request(70, 42, "Line" + kLineTail);
    EXPECT_TRUE(printer.Respond(frame).nak);
    EXPECT_TRUE(printer.Respond(frame).nak);
    const vprinter::Answer answer = printer.Respond(frame);
    EXPECT_FALSE(answer.nak);
    EXPECT_EQ(answer.outcome.reply_data, "0\t");
    // Refused frames were not carried out: the third is the first to print.
    EXPECT_FALSE(answer.repeat);
    EXPECT_EQ(Printed(answer), "Line");
}

// With count=all the rule is not used up, so three frames of command 46 in a row are refused,
// while command 45 is answered normally right after them.
TEST(VirtualPrinterFaults, CountAllKeepsRefusingThatCommandOnly) {
    Responder printer("nak cmd=46 count=all\n");
    for (unsigned char seq = 40; seq < 43; ++seq) {
        EXPECT_TRUE(printer.Respond(Request(seq, 46, "")).nak);
    }
    EXPECT_EQ(printer.Exchange(43, 45, ""), "0\t");
}

// A rule without a count acts once: the frame with SEQ 80 is lost, and the next text line prints.
// The log still records the lost frame, together with the rule and script line that silenced it.
TEST(VirtualPrinterFaults, SilentFrameGetsNoAnswerAndIsNotCarriedOut) {
    Responder printer("silent cmd=42\n");
    const vprinter::Answer lost = printer.Respond(Request(80, 42, "Lost" + kLineTail));
    EXPECT_TRUE(lost.silent);
    EXPECT_FALSE(lost.outcome.paper);
    EXPECT_EQ(lost.log,
              "rx SEQ=80 CMD=42 DATA=\"Lost\\t0\\t0\\t0\\t0\\t0\\t\" => no answer; "
              "script: silent (line 1)");
    EXPECT_EQ(Printed(printer.Respond(Request(81, 42, "Kept" + kLineTail))), "Kept");
}

// nth=2 counts only frames of command 42, so the status request between the two lines does not use
// up a place: SEQ 42 is the second text line and gets code 7. Command 100 then returns the rule's
// text for that code, converted from the script's UTF-8 to code page 1251.
TEST(VirtualPrinterFaults, ErrorRefusesTheNthOccurrenceAndItsTextComesFromCommand100) {
    Responder printer(
        "# paper runs out on the second line\n"
        "error code=7 text=\"Нет бумаги\" cmd=42 nth=2\n");
    std::string paper;
    const auto print = [&](unsigned char seq, const std::string& text) {
        const vprinter::Answer answer = printer.Respond(Request(seq, 42, text + kLineTail));
        paper += Printed(answer);
        return answer.outcome.reply_data;
    };
    EXPECT_EQ(print(40, "First"), "0\t");
    EXPECT_EQ(printer.Exchange(41, 45, ""), "0\t");
    EXPECT_EQ(print(42, "Second"), "7\t");
    EXPECT_EQ(printer.Exchange(43, 100, "7\t"), "0\t7\t" + Cp1251("Нет бумаги") + "\t");
    EXPECT_EQ(print(44, "Third"), "0\t");
    EXPECT_EQ(paper, "FirstThird");
}

// A negative code is legal in a rule and keeps its sign in the reply. Since the rule brings no
// text, command 100 answers for -5 with the printer's general wording.
TEST(VirtualPrinterFaults, ErrorWithoutTextKeepsThePrintersOwnText) {
    Responder printer("error code=-5 cmd=45\n");
    EXPECT_EQ(printer.Exchange(40, 45, ""), "-5\t");
    EXPECT_EQ(printer.Exchange(41, 100, "-5\t"), "0\t-5\t" + Cp1251("Нет описания ошибки") + "\t");
}

// Three rules act on one frame together, the noise rule even without naming a command. The
// responder only reports the times as numbers in the answer. The noise repeats a pattern of seven
// bytes, so bytes eight to ten are the first three again; the explicit length keeps the zero bytes
// in the expected string.
TEST(VirtualPrinterFaults, DelaySynAndNoiseComeBeforeASoundReply) {
    Responder printer("delay ms=300 cmd=45\nsyn ms=250 every=50 cmd=45\nnoise bytes=10\n");
    const vprinter::Answer answer = printer.Respond(Request(40, 45, ""));
    EXPECT_EQ(answer.delay_ms, 300U);
    EXPECT_EQ(answer.syn_ms, 250U);
    EXPECT_EQ(answer.syn_every_ms, 50U);
    EXPECT_EQ(answer.noise, std::string("\x00\x03\xFF\x7E\x04\x30\x0A\x00\x03\xFF", 10));
    EXPECT_EQ(answer.frame, kStatusReply40);
}

// The rule waits for command 42, so the status exchange passes untouched and its reply becomes the
// late frame. The reply to the line itself follows unchanged, with BCC 511 (0x1FF).
TEST(VirtualPrinterFaults, LateDuplicateRepeatsThePreviousExchangesReplyFirst) {
    Responder printer("late-duplicate cmd=42\n");
    const vprinter::Answer status = printer.Respond(Request(40, 45, ""));
    EXPECT_EQ(status.late, "");
    const vprinter::Answer line = printer.Respond(Request(41, 42, "Line" + kLineTail));
    EXPECT_EQ(line.late, kStatusReply40);
    EXPECT_EQ(line.frame,
              Bytes({"\x01", "0035)002:0\t", "\x04", kNoStatus, "\x05", "01??", "\x03"}));
}

// There is no earlier reply to repeat here, so the late frame is this exchange's own reply under
// the preceding SEQ, with a BCC that fits it.
TEST(VirtualPrinterFaults, LateDuplicateOnTheFirstExchangeCarriesThePreviousSeq) {
    Responder printer("late-duplicate\n");
    const vprinter::Answer answer = printer.Respond(Request(32, 45, ""));
    // 255 is the number before 32 in the driver's cycle.
    EXPECT_EQ(answer.late, kStatusReply255);
    EXPECT_EQ(answer.frame, kStatusReply32);
}

// The right sum is 560, or 0x230, and the spoilt frame carries one more. The line is printed
// although its reply is unusable, so the resend must bring the correct BCC without new paper. This
// shows that the fault belongs to one sending and does not stick to the repeated reply.
TEST(VirtualPrinterFaults, BadBccSpoilsOnlyTheChecksumAndTheResendIsAnsweredProperly) {
    Responder printer("bad-bcc cmd=42\n");
    const vprinter::RequestFrame frame = Request(90, 42, "Line" + kLineTail);
    const std::string reply = Bytes({"\x01", "0035Z002:0\t", "\x04", kNoStatus, "\x05"});
    const vprinter::Answer spoilt = printer.Respond(frame);
    EXPECT_EQ(spoilt.frame, Bytes({reply, "0231", "\x03"}));
    EXPECT_EQ(Printed(spoilt), "Line");
    const vprinter::Answer again = printer.Respond(frame);
    EXPECT_EQ(again.frame, Bytes({reply, "0230", "\x03"}));
    EXPECT_FALSE(again.outcome.paper);
}

// Each BCC follows from the sound reply's 513. LEN 50 in place of 53 gives 510 (0x1FE), "@" in
// place of "0" adds 16, and a zeroed EOT or ENQ takes off 4 or 5. ETX lies outside the sum, so
// losing it leaves "0201". "@" and "G" are bytes outside 0x30 to 0x3F, which no digit can produce.
TEST(VirtualPrinterFaults, SpoiltReplyKeepsTheRestOfTheFrameRight) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // LEN as given; the BCC sums the bytes as sent.
        {"bad-len value=50",
         Bytes({"\x01", "0032(002=0\t", "\x04", kNoStatus, "\x05", "01?>", "\x03"})},
        {"bad-len-byte",
         Bytes({"\x01", "0@35(002=0\t", "\x04", kNoStatus, "\x05", "0211", "\x03"})},
        {"bad-bcc-byte",
         Bytes({"\x01", "0035(002=0\t", "\x04", kNoStatus, "\x05", "020G", "\x03"})},
        // A missing control byte is sent as 0x00.
        {"no-eot", Bytes({"\x01", "0035(002=0\t", kNul, kNoStatus, "\x05", "01?=", "\x03"})},
        {"no-enq", Bytes({"\x01", "0035(002=0\t", "\x04", kNoStatus, kNul, "01?<", "\x03"})},
        {"no-etx", Bytes({"\x01", "0035(002=0\t", "\x04", kNoStatus, "\x05", "0201", kNul})},
        {"wrong-cmd", Bytes({"\x01", "0035(002>0\t", "\x04", kNoStatus, "\x05", "0202", "\x03"})},
        {"previous-seq",
         Bytes({"\x01", "0035'002=0\t", "\x04", kNoStatus, "\x05", "0200", "\x03"})},
    };
    for (const auto& [rule, frame] : cases) {
        SCOPED_TRACE(rule);
        // A fresh printer for each rule keeps the request with SEQ 40 from being taken as a repeat
        // of the case before.
        Responder printer(rule + "\n");
        EXPECT_EQ(printer.Respond(Request(40, 45, "")).frame, frame);
    }
}

// The numbers run from 32 to 255, so adding one to 255 must wrap to 32, not to 0.
TEST(VirtualPrinterFaults, WrongSeqAnswersTheNextExchange) {
    Responder printer("wrong-seq\n");
    // 32 follows 255 in the driver's cycle.
    EXPECT_EQ(printer.Respond(Request(255, 45, "")).frame, kStatusReply32);
}

// The data may lack its closing tab, be empty or hold a byte such as 0x98 that has no character in
// code page 1251; it goes out as the script gives it. Backslashes are doubled so that the script
// parser, not the C++ compiler, reads the escapes.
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
        Responder printer(rule + "\n");
        // The one rule aimed at command 255 needs a request of that command to fire; the others
        // name none and are tried on the status command.
        const std::uint16_t command = rule.find("cmd=255") != std::string::npos ? 255 : 45;
        const vprinter::Answer answer =
            printer.Respond(Request(40, command, command == 255 ? "PrintColumns\t0\t\t" : ""));
        EXPECT_EQ(answer.outcome.reply_data, data);
        // The frame carries exactly these bytes, and LEN counts them.
        ASSERT_EQ(answer.frame.size(), data.size() + 25);
        // DATA starts at offset 10, after SOH, LEN, SEQ and CMD. The size is asserted first
        // because substr throws when the frame is shorter than its start offset.
        EXPECT_EQ(answer.frame.substr(10, data.size()), data);
        // Empty data gives LEN 51, sent as "0033", and each byte adds one: eight bytes give ";". A
        // single last digit is enough only up to 12 bytes of data, where it reaches "?".
        EXPECT_EQ(answer.frame.substr(1, 4),
                  std::string("003") + static_cast<char>('3' + data.size()));
    }
}

// The status bytes start at offset 13: ten bytes of header, two of data and the EOT. Only the
// second reply may carry the 0x08, as nth=2 without a count acts once.
TEST(VirtualPrinterFaults, StatusRuleChangesOnlyTheTargetedReply) {
    Responder printer("status bytes=\"00 00 08 00 00 00 00 00\" cmd=45 nth=2\n");
    std::vector<std::string> statuses;
    for (unsigned char seq = 40; seq < 43; ++seq) {
        const std::string frame = printer.Respond(Request(seq, 45, "")).frame;
        statuses.push_back(frame.substr(13, 8));
    }
    EXPECT_EQ(statuses[0], kNoStatus);
    EXPECT_EQ(statuses[1], std::string("\x00\x00\x08\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(statuses[2], kNoStatus);
}

// The text lines A, B, C and D are numbers one to four for the rule, so it refuses B and C. The
// status requests between them get their normal answers and shift nothing. Each frame has its own
// SEQ, so none of them can pass for a repeat.
TEST(VirtualPrinterFaults, RulesCountOnlyTheFramesOfTheirCommand) {
    Responder printer("nak cmd=42 nth=2 count=2\n");
    std::string paper;
    const auto print = [&](unsigned char seq, const std::string& text) {
        const vprinter::Answer answer = printer.Respond(Request(seq, 42, text + kLineTail));
        paper += Printed(answer);
        return answer.nak;
    };
    EXPECT_FALSE(print(40, "A"));
    EXPECT_EQ(printer.Exchange(41, 45, ""), "0\t");
    EXPECT_TRUE(print(42, "B"));
    EXPECT_EQ(printer.Exchange(43, 45, ""), "0\t");
    EXPECT_TRUE(print(44, "C"));
    EXPECT_FALSE(print(45, "D"));
    EXPECT_EQ(paper, "AD");
}

}  // namespace
}  // namespace vprinter_test

// The fault script as the program reads it and plays it on the line: the rules themselves are
// tested on the shared core (frame_responder_test.cpp); here, what only the running program
// does with them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "printer_under_test.h"
#include "wire_bytes.h"

namespace vprinter_test {
namespace {

const std::string kSyn = "\x16";

// Frames as a host writes and reads them, byte for byte.
const std::string kStatusRequest40 = Bytes({"\x01", "002:(002=", "\x05", "01<8", "\x03"});
const std::string kStatusReply40 =
    Bytes({"\x01", "0035(002=0\t", "\x04", kNoStatus, "\x05", "0201", "\x03"});
// The reply an exchange before it would have had: SEQ 39.
const std::string kStatusReply39 =
    Bytes({"\x01", "0035'002=0\t", "\x04", kNoStatus, "\x05", "0200", "\x03"});
const std::string kLostRequest70 =
    Bytes({"\x01", "0039F002:Lost\t0\t0\t0\t0\t0\t", "\x05", "04:;", "\x03"});
const std::string kKeptRequest71 =
    Bytes({"\x01", "0039G002:Kept\t0\t0\t0\t0\t0\t", "\x05", "049>", "\x03"});
const std::string kKeptReply71 =
    Bytes({"\x01", "0035G002:0\t", "\x04", kNoStatus, "\x05", "021=", "\x03"});

PrinterUnderTest::Setup WithScript(std::string script) {
    return PrinterUnderTest::Setup{{}, std::move(script), true};
}

TEST(VirtualPrinterFaults, SynLateDuplicateAndNoiseReachTheLineBeforeTheReply) {
    PrinterUnderTest printer(WithScript("syn ms=250 every=50\nlate-duplicate\nnoise bytes=3\n"));
    ASSERT_TRUE(printer.Ready());
    printer.Send(kStatusRequest40);
    std::string syns;
    std::string byte = printer.Read(1);
    while (byte == kSyn) {
        syns += byte;
        byte = printer.Read(1);
    }
    EXPECT_FALSE(syns.empty());
    EXPECT_EQ(byte + printer.Read(kStatusReply39.size() - 1), kStatusReply39);
    EXPECT_EQ(printer.Read(3), std::string("\x00\x03\xFF", 3));
    EXPECT_EQ(printer.Read(kStatusReply40.size()), kStatusReply40);
    EXPECT_NE(
        printer.ReadFile("log").find("script: syn (line 1) late-duplicate (line 2) noise (line 3)"),
        std::string::npos);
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
    printer.Send(kLostRequest70);
    EXPECT_EQ(printer.Read(2), "\xF8\x80");
    EXPECT_NE(printer.ReadFile("log").find("sent at 115200 baud while the printer runs at 9600"),
              std::string::npos);

    SetClientLineSpeed(printer.SlavePath(), B9600);
    // The garbled frame was not counted by the other rules: the first text line still meets
    // the NAK.
    printer.Send(kKeptRequest71);
    EXPECT_EQ(printer.Read(1), "\x15");
    printer.Send(kKeptRequest71);
    EXPECT_EQ(printer.Read(kKeptReply71.size()), kKeptReply71);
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

// The network port behind the socket seam, against a scripted serial server on the virtual
// clock: every deadline is proven without waiting.

#include "line/network_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "line/line_timing.h"
#include "link/printer_link.h"
#include "scripted_server.h"
#include "support/host_fixture.h"
#include "support/virtual_clock.h"
#include "support/virtual_printer.h"

namespace quorin::testing {
namespace {

using namespace std::string_literals;

constexpr uint64_t kStart = 1000000;

// The address is used without a check, so the text must be one that parses.
line::ServerAddress Address(std::u16string_view text) { return *line::ParseServerAddress(text); }

// The failure of opening `text`, and how long it took on the clock.
struct OpenFailure {
    std::string message;
    uint64_t tookMs;
};

class NetworkLineTest : public ::testing::Test {
protected:
    std::unique_ptr<line::PrinterLine> Open(std::u16string_view text, uint32_t baud = 115200) {
        return line::OpenNetworkLine(Address(text), baud, server, clock);
    }

    // Each failure to open carries the code -1. If the open succeeds, the test fails here, and the
    // empty result then fails the caller's comparison of messages too.
    OpenFailure FailedOpen(std::u16string_view text, uint32_t baud = 115200) {
        const uint64_t start = clock.NowMs();
        try {
            Open(text, baud);
        } catch (const DriverError& error) {
            EXPECT_EQ(error.code(), -1);
            return {Utf8(error.message()), clock.NowMs() - start};
        }
        ADD_FAILURE() << "the open succeeded";
        return {};
    }

    // Every byte a port reads until it reads none.
    static std::string ReadAll(line::PrinterLine& port) {
        std::string read;
        uint8_t byte = 0;
        while (port.ReadByte(byte)) read.push_back(static_cast<char>(byte));
        return read;
    }

    // The server takes the clock, so the clock is declared first. Both serve the whole test, so
    // times are compared with a start taken in the test.
    VirtualClock clock{kStart};
    ScriptedServer server{clock};
};

TEST_F(NetworkLineTest, ConnectFailuresNameTheServerAndTheSystemCode) {
    // The connect call itself refuses here; further down the refusal comes only after a wait. Both
    // ways must lead to the same message.
    server.refuseAtOnce = 111;
    EXPECT_EQ(FailedOpen(u"rfc2217://127.0.0.1:4001").message,
              "Не удалось подключиться к 127.0.0.1:4001 (Linux 111)");
    // The first refusal must be taken back, or the second open would end in it too.
    server.refuseAtOnce.reset();

    server.refuseAfterWait = 113;
    EXPECT_EQ(FailedOpen(u"socket://[fd00::5]:7000").message,
              "Не удалось подключиться к [fd00::5]:7000 (Linux 113)");
    EXPECT_TRUE(server.connectedTo->isIpv6);
    EXPECT_EQ(server.connectedTo->port, 7000);
    // No open that failed may leave its socket behind.
    EXPECT_EQ(server.socketsOpened, server.socketsClosed);
}

TEST_F(NetworkLineTest, ConnectNeverAnsweredFailsAfterThreeSecondsWithTheTimeOutCode) {
    server.neverAccepts = true;
    const OpenFailure failure = FailedOpen(u"rfc2217://127.0.0.1:4001");
    EXPECT_EQ(failure.message, "Не удалось подключиться к 127.0.0.1:4001 (Linux 110)");
    // The time is exact, not a lower bound, because only the virtual clock is moving.
    EXPECT_EQ(failure.tookMs, line::kConnectTimeoutMs);
    EXPECT_EQ(server.socketsOpened, 1);
    EXPECT_EQ(server.socketsClosed, 1);
}

TEST_F(NetworkLineTest, Rfc2217SetsTheFarLineUpAsADeviceControlBlockWould) {
    server.answersLineSettings = true;
    // 9600 is 0x2580, which gives the speed command the value 00 00 25 80.
    const auto port = Open(u"rfc2217://127.0.0.1:2217", 9600);
    EXPECT_EQ(server.negotiations, (std::vector<std::string>{"WILL 0", "DO 0", "WILL 44"}));
    // Only the speed needs the s suffix, because its value holds zero bytes. The rest is 8 data
    // bits, no parity, 1 stop bit, no flow control, DTR and RTS off, and a purge in both
    // directions.
    EXPECT_EQ(server.comPortCommands,
              (std::vector<std::string>{"\x01\x00\x00\x25\x80"s, "\x02\x08", "\x03\x01", "\x04\x01",
                                        "\x05\x01", "\x05\x08", "\x05\x0C", "\x0C\x03"}));
    // The answers to SET-CONTROL and PURGE-DATA never came and were not waited for.
    EXPECT_EQ(clock.NowMs(), kStart);
    // A successful open keeps its socket.
    EXPECT_EQ(server.socketsClosed, 0);
}

TEST_F(NetworkLineTest, ServersThatWillNotSetTheLineFailTheOpenWithTheirMessage) {
    // The three flags and the speed shape the server, the last two fields are the outcome. A
    // server that says no, or answers another speed, fails the open at once, while one that stays
    // silent costs the full answer timeout.
    const struct {
        const char* what;
        bool speaksTelnet;
        bool agrees;
        bool answers;
        std::optional<uint32_t> answeredBaud;
        std::string message;
        uint64_t tookMs;
    } cases[] = {
        {"refuses COM port control",
         true,
         false,
         true,
         {},
         "Сервер 127.0.0.1:2217 не поддерживает управление COM-портом (RFC 2217)",
         0},
        {"a raw TCP server that never answers",
         false,
         true,
         true,
         {},
         "Сервер 127.0.0.1:2217 не отвечает",
         line::kServerAnswerTimeoutMs},
        {"agrees and never answers the line set-up",
         true,
         true,
         false,
         {},
         "Сервер 127.0.0.1:2217 не подтвердил настройки линии",
         line::kServerAnswerTimeoutMs},
        {"answers another speed", true, true, true, 9600,
         "Сервер 127.0.0.1:2217 не подтвердил настройки линии", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a server of its own, so the counts of sockets below are for one open: one
        // opened, one closed.
        ScriptedServer refusing(clock);
        refusing.speaksTelnet = c.speaksTelnet;
        refusing.agreesToComPortControl = c.agrees;
        refusing.answersLineSettings = c.answers;
        refusing.answeredBaudRate = c.answeredBaud;
        // The clock is shared and runs on from case to case, so the time is measured from here.
        const uint64_t start = clock.NowMs();
        try {
            line::OpenNetworkLine(Address(u"rfc2217://127.0.0.1:2217"), 115200, refusing, clock);
            ADD_FAILURE() << "the open succeeded";
        } catch (const DriverError& error) {
            EXPECT_EQ(Utf8(error.message()), c.message);
        }
        EXPECT_EQ(clock.NowMs() - start, c.tookMs);
        EXPECT_EQ(refusing.socketsOpened, 1);
        EXPECT_EQ(refusing.socketsClosed, 1);
    }
}

TEST_F(NetworkLineTest, TelnetCommandsBetweenDataBytesNeverReachTheReader) {
    const auto port = Open(u"rfc2217://127.0.0.1:2217");
    const uint64_t now = clock.NowMs();
    // The server doubles a data byte FF, so FF FF is one byte for the reader. The literal is cut
    // before the A because A is a hexadecimal digit and would be taken into the escape.
    server.SendAt(now + 1,
                  "\x01\xFF\xFF"
                  "A"s);
    server.SendAt(now + 2, "\xFF\xFA\x2C\x6B\x30\xFF\xF0"s);  // NOTIFY-MODEMSTATE
    // This byte alone says nothing yet. The port must remember it until the next receive shows
    // whether it was data or a command.
    server.SendAt(now + 3, "\xFF"s);                          // IAC split over two reads...
    // The first FF completes the pair begun before and gives one data byte FF. The last one opens
    // a command that only the next piece finishes.
    server.SendAt(now + 4,
                  "\xFF"
                  "B\xFF\xF1"
                  "C\xFF"s);  // ...then a NOP, and again
    server.SendAt(now + 5,
                  "\xFB\x01"
                  "D"s);  // WILL ECHO
    // Of all the pieces only 01 FF A FF B C D is data.
    EXPECT_EQ(ReadAll(*port),
              "\x01\xFF"
              "A\xFF"
              "BCD"s);
    // The offer of ECHO was refused.
    EXPECT_NE(server.written.find("\xFF\xFE\x01"), std::string::npos);
}

TEST_F(NetworkLineTest, AReadWithNothingArrivingEndsAfterTheReadTimeout) {
    for (const char16_t* name : {u"rfc2217://127.0.0.1:2217", u"socket://127.0.0.1:4001"}) {
        // The server has to speak Telnet for the rfc2217 scheme and stay raw for the other, or the
        // open or the first read would fail.
        server.speaksTelnet = std::u16string_view(name).starts_with(u"rfc");
        const auto port = Open(name);
        const uint64_t start = clock.NowMs();
        uint8_t byte = 0;
        EXPECT_FALSE(port->ReadByte(byte));
        // A read that finds nothing waits exactly the timeout and returns false; it does not
        // throw.
        EXPECT_EQ(clock.NowMs() - start, line::kReadTimeoutMs);
        // A byte due within the timeout is read the moment it arrives.
        server.SendAt(clock.NowMs() + 20, "Z");
        EXPECT_TRUE(port->ReadByte(byte));
        EXPECT_EQ(byte, 'Z');
        // The second read adds 20 ms, not a second timeout, so it ended when the byte came.
        EXPECT_EQ(clock.NowMs() - start, line::kReadTimeoutMs + 20);
    }
}

// A server that talks Telnet without end, faster than it can be read, never holds a read past its
// timeout: every receive brings commands and no byte of the line.
TEST_F(NetworkLineTest, TelnetWithoutDataDoesNotHoldAReadOpen) {
    const auto port = Open(u"rfc2217://127.0.0.1:2217");
    // Each receive has to cost time here. With a free receive the virtual clock would stand still
    // during the flood and the deadline would not come.
    server.receiveCostMs = 1;
    std::string flood;
    // 100,000 NOPs are 200,000 bytes, all due at the same moment, so there is something to receive
    // at each try.
    for (int nop = 0; nop < 100000; ++nop) flood += "\xFF\xF1";
    const uint64_t start = clock.NowMs();
    server.SendAt(start, flood);
    uint8_t byte = 0;
    EXPECT_FALSE(port->ReadByte(byte));
    // A receive that began just before the deadline may still finish, hence the allowance of one
    // receive.
    EXPECT_LE(clock.NowMs() - start, line::kReadTimeoutMs + server.receiveCostMs);
}

TEST_F(NetworkLineTest, WrittenBytesHaveTheirIacDoubledOnlyForRfc2217) {
    // "я" is 0xFF in code page 1251.
    const std::string frame = "\x01" + Cp1251(u"я") + "\xFF\x03";
    const std::span bytes(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    {
        const auto port = Open(u"rfc2217://127.0.0.1:2217");
        // The set-up has already written to the server, so only what follows this point is the
        // frame.
        const size_t before = server.written.size();
        EXPECT_FALSE(port->WriteAll(bytes).has_value());
        // The frame 01 FF FF 03 holds two bytes FF, one from the letter and one of its own, and
        // each is doubled: six bytes go out for four.
        EXPECT_EQ(server.written.substr(before), "\x01\xFF\xFF\xFF\xFF\x03");
        // What the server passes on to its serial line is the frame as it was before the doubling.
        EXPECT_EQ(server.lineData, frame);
    }
    ScriptedServer raw(clock);
    raw.speaksTelnet = false;
    const auto port =
        line::OpenNetworkLine(Address(u"socket://127.0.0.1:4001"), 115200, raw, clock);
    EXPECT_TRUE(raw.written.empty()) << "a raw port says nothing of its own";
    EXPECT_FALSE(port->WriteAll(bytes).has_value());
    // Without Telnet nothing would undo the doubling, so the bytes must go out as they are.
    EXPECT_EQ(raw.written, frame);
}

TEST_F(NetworkLineTest, AServerThatEndsOrBreaksTheConnectionFailsTheReadAtOnce) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        ScriptedServer ending(clock);
        const auto port =
            line::OpenNetworkLine(Address(u"rfc2217://127.0.0.1:2217"), 115200, ending, clock);
        // The data and the end come at the same moment, so the port must hand over both bytes
        // before it reports the end.
        const uint64_t at = clock.NowMs() + 5;
        ending.SendAt(at, "ok");
        if (reset) {
            ending.ResetAt(at, 104);
        } else {
            ending.CloseAt(at);
        }
        uint8_t byte = 0;
        ASSERT_TRUE(port->ReadByte(byte));
        ASSERT_TRUE(port->ReadByte(byte));
        // The second round shows that the failure stays and is told again in the same words.
        for (int read = 0; read < 2; ++read) {
            // The caught error is returned as a copy. A read that does not throw gives an error
            // whose text matches neither message, so the comparison below fails.
            const DriverError error = [&] {
                try {
                    port->ReadByte(byte);
                } catch (const DriverError& caught) {
                    return caught;
                }
                return DriverError(u"no failure", 0);
            }();
            EXPECT_EQ(Utf8(error.message()), reset ? "Связь с 127.0.0.1:2217 прервана (Linux 104)"
                                                   : "Сервер 127.0.0.1:2217 закрыл соединение");
            // The clock moved only the 5 ms until the data came; a read after the end does not
            // wait for its timeout.
            EXPECT_EQ(clock.NowMs(), at) << "no wait after the end";
        }
    }
}

TEST_F(NetworkLineTest, AWriteTheServerNeverTakesEndsAtTheWriteBound) {
    server.speaksTelnet = false;
    // The low speed matters, since the time allowed for a write is worked out from the length of
    // the frame and the speed.
    const auto port = Open(u"socket://127.0.0.1:4001", 1200);
    // The server takes 100 of the 300 bytes and then no more. The window is narrowed after the
    // open, and a raw port has written nothing before.
    server.receiveWindow = 100;
    const std::string frame(300, 'x');
    const uint64_t start = clock.NowMs();
    const auto refused =
        port->WriteAll(std::span(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->operation, SystemOperation::WritePort);
    // The failure carries the time-out code although the system itself refused nothing.
    EXPECT_EQ(refused->code, ScriptedServer::kTimedOut);
    EXPECT_EQ(clock.NowMs() - start, line::WriteBoundMs(frame.size(), 1200));
    // The part that was taken is not sent a second time.
    EXPECT_EQ(server.written.size(), 100u);
}

TEST_F(NetworkLineTest, AWriteTheSystemRefusesIsTheConnectionsFailureAndBreaksTheLine) {
    server.speaksTelnet = false;
    const auto port = Open(u"socket://127.0.0.1:4001");
    EXPECT_FALSE(port->IsBroken());
    // Set after the open, so that it is the write that meets the refusal and not the connection.
    server.refuseSends = 104;
    const std::string frame(16, 'x');
    const auto refused =
        port->WriteAll(std::span(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
    ASSERT_TRUE(refused.has_value());
    // The message names the connection and its server, the same text that a read gives when the
    // connection is reset.
    EXPECT_EQ(Utf8(messages::SystemFailureMessage(*refused)),
              "Связь с 127.0.0.1:4001 прервана (Linux 104)");
    EXPECT_TRUE(port->IsBroken());
}

// Between two calls the driver looks at the socket without waiting: a server that ended or broke
// the connection meanwhile makes the line broken, and what it sent before is still read.
TEST_F(NetworkLineTest, ALookBetweenCallsFindsAServerThatEndedTheConnectionWhileIdle) {
    const struct {
        const char* what;
        std::optional<uint32_t> failure;  // none: the server closes the stream
        std::string message;
    } endings[] = {
        {"closed", {}, "Сервер 127.0.0.1:2217 закрыл соединение"},
        {"reset", 104, "Связь с 127.0.0.1:2217 прервана (Linux 104)"},
        {"keep-alive unanswered", 110, "Связь с 127.0.0.1:2217 прервана (Linux 110)"},
    };
    for (const bool telnet : {true, false}) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(std::string(telnet ? "rfc2217 " : "socket ") + ending.what);
            // This server hides the fixture's, so each ending starts with a fresh one.
            ScriptedServer server(clock);
            server.speaksTelnet = telnet;
            const auto port = line::OpenNetworkLine(
                Address(telnet ? u"rfc2217://127.0.0.1:2217" : u"socket://127.0.0.1:2217"), 115200,
                server, clock);
            const uint64_t opened = clock.NowMs();
            // The byte comes 100 ms after the open and the end after 5000 ms, so the looks at 1000
            // and 60000 fall on either side of the end.
            server.SendAt(opened + 100, "\x06");
            if (ending.failure) {
                server.ResetAt(opened + 5000, *ending.failure);
            } else {
                server.CloseAt(opened + 5000);
            }
            clock.AdvanceTo(opened + 1000);
            // A byte is waiting by now. Unread data must not be taken for a broken line.
            EXPECT_FALSE(port->IsBroken());
            clock.AdvanceTo(opened + 60000);
            EXPECT_TRUE(port->IsBroken());
            EXPECT_TRUE(port->IsBroken()) << "a broken line stays broken";
            EXPECT_EQ(clock.NowMs(), opened + 60000) << "the look waits for nothing";
            uint8_t byte = 0;
            // Whatever the look found on the socket must be kept for the reader, so the byte that
            // came before the end is still delivered and the failure follows it.
            ASSERT_TRUE(port->ReadByte(byte));
            EXPECT_EQ(byte, 0x06);
            std::string message;
            try {
                port->ReadByte(byte);
            } catch (const DriverError& error) {
                message = Utf8(error.message());
            }
            EXPECT_EQ(message, ending.message);
        }
    }
}

// ser2net in Telnet mode negotiates at once; a raw server sends nothing or the printer's bytes,
// and a reply never begins with 0xFF.
TEST_F(NetworkLineTest, SocketSchemeAtATelnetServerFailsAtItsFirstBytesWithTheFix) {
    // The port is opened as raw in each case; telnet tells whether the bytes must give the server
    // away. The only sign is FF followed by one of the four negotiation verbs, FB to FE.
    const struct {
        const char* what;
        std::vector<std::string> pieces;  // 5 ms apart
        bool telnet;
        std::string read;
    } cases[] = {
        {"WILL", {"\xFF\xFB\x03\xFF\xFD\x03"}, true, ""},
        {"WONT", {"\xFF\xFC\x01"}, true, ""},
        {"DO", {"\xFF\xFD\x2C"}, true, ""},
        {"DONT", {"\xFF\xFE\x00"s}, true, ""},
        {"IAC and its verb apart", {"\xFF", "\xFB\x03"}, true, ""},
        {"printer bytes", {"\x16\x15"}, false, "\x16\x15"},
        {"IAC not followed by a negotiation", {"\xFF\xF1\x06"}, false, "\xFF\xF1\x06"},
        {"nothing", {}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer raw(clock);
        raw.speaksTelnet = false;
        const auto port =
            line::OpenNetworkLine(Address(u"socket://127.0.0.1:2217"), 115200, raw, clock);
        uint64_t at = clock.NowMs();
        // The time is moved on before each piece, so the first comes after 5 ms and the second
        // after 10. With FF and its verb apart, the port cannot decide on the first piece alone.
        for (const std::string& piece : c.pieces) raw.SendAt(at += 5, piece);
        std::string read;
        std::string message;
        try {
            // When this throws, nothing is assigned and read stays empty, as the Telnet cases
            // expect.
            read = ReadAll(*port);
        } catch (const DriverError& error) {
            message = Utf8(error.message());
        }
        EXPECT_EQ(message, c.telnet ? "Сервер 127.0.0.1:2217 отвечает по протоколу RFC 2217: "
                                      "укажите rfc2217://127.0.0.1:2217"
                                    : "");
        // FF F1 06 arrives whole: a raw port neither drops the command nor takes FF as an escape.
        EXPECT_EQ(read, c.read);
        // Recognising a Telnet server ends the line, while a read that merely timed out leaves it
        // usable.
        EXPECT_EQ(port->IsBroken(), c.telnet);
    }
}

TEST_F(NetworkLineTest, ARefusedOptionIsAnsweredOnceHoweverOftenTheServerAsks) {
    const auto port = Open(u"rfc2217://127.0.0.1:2217");
    std::string asking;
    // Each round asks for option 24 in both directions, with DO and with WILL, and each direction
    // is refused on its own: one WONT and one DONT for 100 requests of each.
    for (int times = 0; times < 100; ++times) asking += "\xFF\xFD\x18\xFF\xFB\x18";
    server.SendAt(clock.NowMs() + 1, asking);
    EXPECT_EQ(ReadAll(*port), "");
    EXPECT_EQ(std::count(server.negotiations.begin(), server.negotiations.end(), "WONT 24"), 1);
    EXPECT_EQ(std::count(server.negotiations.begin(), server.negotiations.end(), "DONT 24"), 1);
}

// Turning an accepted option off and on again is answered every time: a server that keeps doing
// it and reads nothing would have the answers pile up.
TEST_F(NetworkLineTest, AServerThatFloodsNegotiationAndReadsNothingBreaksTheLineWithItsMessage) {
    const auto port = Open(u"rfc2217://127.0.0.1:2217");
    // The window is closed only after the open, because the set-up has to get through first.
    server.receiveWindow = 0;
    std::string flood;
    // DONT 0 and DO 0 turn BINARY off and on. 2000 rounds call for 4000 answers of three bytes,
    // 12,000 bytes that would wait in memory if the line did not give up.
    for (int times = 0; times < 2000; ++times) flood += "\xFF\xFE\x00\xFF\xFD\x00"s;
    server.SendAt(clock.NowMs() + 1, flood);
    std::string message;
    try {
        ReadAll(*port);
    } catch (const DriverError& error) {
        message = Utf8(error.message());
    }
    EXPECT_EQ(message, "Сервер 127.0.0.1:2217 не принимает данные");
    // The line is broken for good and not just the one read, so the caller can tell that it needs
    // a new connection.
    EXPECT_TRUE(port->IsBroken());
}

// The link over the network: a frame full of "я" and one with sequence number 255 both carry
// the byte 0xFF, and each goes to the printer once and back whole.
TEST_F(NetworkLineTest, FramesCarryingTheIacByteCrossBothWaysOnce) {
    VirtualPrinter printer;
    server.printer = &printer;
    // The last argument is the first sequence number. With 255 the first frame carries the byte FF
    // in its header as well as in its text.
    PrinterLink link(Open(u"rfc2217://127.0.0.1:2217"), clock, 115200, 255);
    const std::string letters = Cp1251(u"яяя ЯЯЯ я") + "\t0\t0\t0\t0\t0\t";
    // The reply holds FF twice in a row, which looks like one doubled byte if the doubling is
    // undone in the wrong place or twice.
    const std::string answer = "0\t" + Cp1251(u"я") + "\xFF\t";
    printer.Then(AnswerWith(answer));
    const ReplyFrame first = ExchangeFrame(link, 42, letters);
    EXPECT_EQ(first.data, answer);
    const ReplyFrame second = ExchangeFrame(link, 45, "");
    EXPECT_EQ(second.data, "0\t");
    // Two exchanges and two frames: a byte lost or doubled on the way would have spoiled a frame
    // and forced a repeat.
    ASSERT_EQ(printer.received().size(), 2u);
    EXPECT_EQ(printer.received()[0].sequence, 255);
    EXPECT_EQ(printer.received()[0].data, letters);
    // After 255 the sequence goes on at 32, not at 0.
    EXPECT_EQ(printer.received()[1].sequence, 32);
    for (const ReceivedFrame& frame : printer.received()) EXPECT_TRUE(frame.intact);
}

}  // namespace
}  // namespace quorin::testing

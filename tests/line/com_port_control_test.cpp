// The driver's side of the RFC 2217 negotiation against what servers say.

#include "line/com_port_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::testing {
namespace {

using namespace std::string_literals;

using line::ComPortControl;
using line::telnet::TelnetCommand;
using Progress = ComPortControl::Progress;

TelnetCommand Negotiation(uint8_t verb, uint8_t option) {
    return {TelnetCommand::Kind::kNegotiation, verb, option, {}};
}

// An answer of the server under option 44: the payload is the command byte and then its value. A
// server answers a command with its number plus 100, so 101 answers command 1, the speed.
TelnetCommand Answer(uint8_t command, std::string value) {
    return {TelnetCommand::Kind::kSubnegotiation, 250, 44,
            std::string(1, static_cast<char>(command)) + value};
}

constexpr uint8_t kWill = 251, kWont = 252, kDo = 253, kDont = 254;

// What the driver says to each command is joined into one string, so an empty result means that
// none of them was answered.
std::string Answers(ComPortControl& control, const std::vector<TelnetCommand>& commands) {
    std::string said;
    for (const TelnetCommand& command : commands) said += control.Take(command);
    return said;
}

// The speed is four bytes, highest first: 0x00002580 is 9600. The s suffix is needed because the
// value begins with zero bytes, at which a plain literal would end.
std::vector<TelnetCommand> LineAnswers(std::string baud = "\x00\x00\x25\x80"s) {
    return {Answer(101, baud), Answer(102, "\x08"), Answer(103, "\x01"), Answer(104, "\x01")};
}

TEST(ComPortControl, GreetsAndSetsTheLineUpOnlyOnceTheServerAgrees) {
    ComPortControl control(9600);
    // Three offers in one string: WILL 0, DO 0 and WILL 44. No line setting goes out yet.
    EXPECT_EQ(control.Greeting(), "\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x2C"s);
    // Agreement to BINARY is not answered again.
    EXPECT_EQ(Answers(control, {Negotiation(kDo, 0), Negotiation(kWill, 0)}), "");
    // The server's agreement to option 44 releases the whole set-up at once.
    const std::string setUp = control.Take(Negotiation(kDo, 44));
    EXPECT_EQ(setUp,
              "\xFF\xFA\x2C\x01\x00\x00\x25\x80\xFF\xF0"  // 9600
              "\xFF\xFA\x2C\x02\x08\xFF\xF0"              // 8 bits
              "\xFF\xFA\x2C\x03\x01\xFF\xF0"              // no parity
              "\xFF\xFA\x2C\x04\x01\xFF\xF0"              // 1 stop bit
              "\xFF\xFA\x2C\x05\x01\xFF\xF0"              // no flow control
              "\xFF\xFA\x2C\x05\x08\xFF\xF0"              // DTR off
              "\xFF\xFA\x2C\x05\x0C\xFF\xF0"              // RTS off
              "\xFF\xFA\x2C\x0C\x03\xFF\xF0"s);
    EXPECT_EQ(control.progress(), Progress::kNegotiating);
    // SET-CONTROL and PURGE answers, and notifications, are not needed.
    Answers(control, LineAnswers());
    // The four answers on speed, data bits, parity and stop bits are enough for the line to count
    // as set.
    EXPECT_EQ(control.progress(), Progress::kLineSet);
}

TEST(ComPortControl, SpeedsWithAnIacByteAreSentDoubled) {
    // The speed's bytes are 00 01 C2 FF. A single FF in the value would be taken for the start of
    // a Telnet command, so it must go out as FF FF.
    ComPortControl control(0x0001C2FF);
    control.Greeting();
    const std::string setUp = control.Take(Negotiation(kDo, 44));
    EXPECT_EQ(setUp.substr(0, 11), "\xFF\xFA\x2C\x01\x00\x01\xC2\xFF\xFF\xFF\xF0"s);
}

TEST(ComPortControl, ServerOffersAreAnsweredOnceAndUnknownOnesRefused) {
    // One control goes through all the cases in their order, and some depend on earlier ones: WONT
    // 3 is acknowledged only because WILL 3 was agreed to before.
    ComPortControl control(115200);
    control.Greeting();
    const struct {
        TelnetCommand command;
        std::string answer;
    } cases[] = {
        {Negotiation(kWill, 3), "\xFF\xFD\x03"},  // SUPPRESS-GO-AHEAD: agreed
        {Negotiation(kWill, 3), ""},              // already agreed: not answered again
        {Negotiation(kDo, 3), "\xFF\xFB\x03"},
        {Negotiation(kWill, 1), "\xFF\xFE\x01"},   // ECHO from the server: refused
        {Negotiation(kDo, 1), "\xFF\xFC\x01"},     // ECHO from the driver: refused
        {Negotiation(kDo, 24), "\xFF\xFC\x18"},    // TERMINAL-TYPE: refused
        {Negotiation(kDont, 1), ""},               // never on: nothing to say
        {Negotiation(kWont, 3), "\xFF\xFE\x03"},   // switched off: acknowledged
        {Negotiation(kWill, 44), "\xFF\xFE\x2C"},  // the server as a client: refused
        {{TelnetCommand::Kind::kOther, 241, 0, {}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command.verb) + " " + std::to_string(c.command.option));
        EXPECT_EQ(control.Take(c.command), c.answer);
    }
    // The server's own offer of option 44 was refused, yet the set-up stays open: it waits for the
    // answer to the driver's offer.
    EXPECT_EQ(control.progress(), Progress::kNegotiating);
}

TEST(ComPortControl, RefusalsAndOtherLineValuesEndTheSetUp) {
    {
        ComPortControl control(115200);
        control.Greeting();
        EXPECT_EQ(control.Take(Negotiation(kDont, 44)), "");
        EXPECT_EQ(control.progress(), Progress::kRefused);
    }
    {
        ComPortControl control(115200);
        control.Greeting();
        control.Take(Negotiation(kDo, 44));
        // The server may also take its agreement back before the line is set, and that ends in the
        // same refusal.
        control.Take(Negotiation(kDont, 44));
        EXPECT_EQ(control.progress(), Progress::kRefused);
    }
    {
        ComPortControl control(12345);
        control.Greeting();
        control.Take(Negotiation(kDo, 44));
        // 12345 is 0x3039 and the server answers 0x3000, which is 12288. A speed rounded to what
        // the far port can do is not accepted.
        Answers(control, LineAnswers("\x00\x00\x30\x00"s));
        EXPECT_EQ(control.progress(), Progress::kLineDiffers);
    }
    {
        ComPortControl control(9600);
        control.Greeting();
        control.Take(Negotiation(kDo, 44));
        // Seven data bits are answered where eight were asked. This settles the result without the
        // answers on parity and stop bits.
        Answers(control, {Answer(101, "\x00\x00\x25\x80"s), Answer(102, "\x07")});
        EXPECT_EQ(control.progress(), Progress::kLineDiffers);
    }
}

}  // namespace
}  // namespace quorin::testing

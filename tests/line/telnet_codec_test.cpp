// The Telnet layer of an RFC 2217 connection: the line's bytes pass through it unchanged, 0xFF
// included, and whatever commands the server puts between them are taken out, however the
// stream is cut into reads.

#include "line/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::testing {
namespace {

using namespace std::string_literals;

using line::telnet::TelnetCommand;
using line::telnet::TelnetDecoder;

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct Decoded {
    std::string data;
    std::vector<TelnetCommand> commands;
};

// The stream fed in pieces of `piece` bytes (0: all at once).
Decoded Decode(std::string_view stream, size_t piece = 0) {
    TelnetDecoder decoder;
    Decoded decoded;
    if (piece == 0) piece = stream.size() + 1;
    for (size_t at = 0; at < stream.size(); at += piece) {
        decoder.Feed(Bytes(stream.substr(at, piece)), decoded.data, decoded.commands);
    }
    return decoded;
}

std::string Describe(const std::vector<TelnetCommand>& commands) {
    std::string text;
    for (const TelnetCommand& command : commands) {
        text += std::to_string(command.verb) + ":" + std::to_string(command.option);
        for (const char c : command.payload) {
            text += "," + std::to_string(static_cast<uint8_t>(c));
        }
        text += " ";
    }
    return text;
}

TEST(TelnetCodec, DataIsSentWithEveryIacDoubled) {
    // "я" is 0xFF in code page 1251; so is sequence number 255.
    std::string out;
    line::telnet::AppendData(out, Bytes("\x01\xFF\xFF"
                                        "a\xFF"));
    EXPECT_EQ(out,
              "\x01\xFF\xFF\xFF\xFF"
              "a\xFF\xFF");

    std::string sub;
    line::telnet::AppendSubnegotiation(sub, 44, Bytes("\x01\x00\x00\xFF\xFF"s));
    EXPECT_EQ(sub, "\xFF\xFA\x2C\x01\x00\x00\xFF\xFF\xFF\xFF\xFF\xF0"s);
}

TEST(TelnetCodec, EveryByteValueSurvivesTheRoundTripInAnyPieces) {
    std::string line;
    for (int i = 0; i < 256; ++i) line.push_back(static_cast<char>(i));
    line += std::string(5, '\xFF');
    std::string wire;
    line::telnet::AppendData(wire, Bytes(line));
    for (const size_t piece : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(piece);
        const Decoded decoded = Decode(wire, piece);
        EXPECT_EQ(decoded.data, line);
        EXPECT_TRUE(decoded.commands.empty());
    }
}

// What ser2net and device servers send between data bytes: negotiations, notifications of
// line and modem state, answers to the line set-up, and the odd NOP.
TEST(TelnetCodec, CommandsBetweenDataBytesNeverReachTheData) {
    const std::string stream =
        "\x01"
        "A"
        "\xFF\xFB\x03"                              // WILL SUPPRESS-GO-AHEAD
        "B\xFF\xFF"                                 // data 0xFF
        "\xFF\xFA\x2C\x6B\x00\xFF\xF0"              // NOTIFY-MODEMSTATE 0
        "\xFF\xF1"                                  // NOP
        "\xFF\xFA\x2C\x65\x00\x00\xFF\xFF\xFF\xF0"  // SET-BAUDRATE answer 0x0000FF.. doubled
        "C\x03"s;
    for (const size_t piece : {0, 1, 2, 5}) {
        SCOPED_TRACE(piece);
        const Decoded decoded = Decode(stream, piece);
        EXPECT_EQ(decoded.data, std::string("\x01"
                                            "AB\xFF"
                                            "C\x03"));
        EXPECT_EQ(Describe(decoded.commands), "251:3 250:44,107,0 241:0 250:44,101,0,0,255 ");
    }
}

TEST(TelnetCodec, AnOverlongSubnegotiationIsDroppedWholeAndDecodingGoesOn) {
    const std::string stream = "\xFF\xFA\x2C" + std::string(1000, 'x') +
                               "\xFF\xF0"
                               "after";
    const Decoded decoded = Decode(stream, 3);
    EXPECT_EQ(decoded.data, "after");
    EXPECT_TRUE(decoded.commands.empty());

    const std::string longest =
        "\xFF\xFA\x2C" + std::string(line::telnet::kMaximumSubnegotiation, 'y') + "\xFF\xF0";
    ASSERT_EQ(Decode(longest).commands.size(), 1u);
}

// A sub-negotiation that never ends properly must not swallow the rest of the stream.
TEST(TelnetCodec, ACommandInsideAnUnendedSubnegotiationEndsIt) {
    const Decoded decoded = Decode(
        "\xFF\xFA\x2C\x65\x01\xFF\xFD\x00"
        "data"s);
    EXPECT_EQ(decoded.data, "data");
    EXPECT_EQ(Describe(decoded.commands), "253:0 ");

    // IAC SB IAC SE names no option.
    const Decoded empty = Decode(
        "\xFF\xFA\xFF\xF0"
        "x"s);
    EXPECT_EQ(empty.data, "x");
    EXPECT_TRUE(empty.commands.empty());
}

}  // namespace
}  // namespace quorin::testing

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The Telnet layer of an RFC 2217 connection, without any I/O: what the driver writes is encoded
// here and what the server sends is decoded here, so the decoder can be fed any bytes at all.
namespace quorin::line::telnet {

inline constexpr uint8_t kIac = 255;  // interpret as command; doubled in data
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;  // sub-negotiation begins
inline constexpr uint8_t kSe = 240;  // sub-negotiation ends

inline constexpr uint8_t kBinaryOption = 0;
inline constexpr uint8_t kSuppressGoAheadOption = 3;
inline constexpr uint8_t kComPortOption = 44;

// A sub-negotiation longer than this is no COM port control message; it is consumed and dropped
// so that a server cannot make the decoder hold more.
inline constexpr size_t kMaximumSubnegotiation = 64;

// The doubled-IAC form of `data`, appended to `out`.
void AppendData(std::string& out, std::span<const uint8_t> data);

// IAC `verb` `option`.
void AppendNegotiation(std::string& out, uint8_t verb, uint8_t option);

// IAC SB `option` `payload` IAC SE, the payload's IAC bytes doubled.
void AppendSubnegotiation(std::string& out, uint8_t option, std::span<const uint8_t> payload);

// Something the server said besides data.
struct TelnetCommand {
    enum class Kind {
        kNegotiation,     // WILL, WONT, DO or DONT an option
        kSubnegotiation,  // SB option payload SE, the payload's doubled IAC bytes undone
        kOther,           // any other command (NOP, a go-ahead, a break...): nothing to act on
    };
    Kind kind = Kind::kOther;
    uint8_t verb = 0;  // the command byte: kWill..kDont, kSb, or the other command
    uint8_t option = 0;
    std::string payload;
};

// Splits what the server sends into the line's data bytes and the commands between them. A
// command may arrive split over any number of reads; the decoder keeps its place between them.
class TelnetDecoder {
public:
    // Appends the data bytes of `bytes` to `data` and the completed commands to `commands`.
    void Feed(std::span<const uint8_t> bytes, std::string& data,
              std::vector<TelnetCommand>& commands);

private:
    void Step(uint8_t byte, std::string& data, std::vector<TelnetCommand>& commands);
    // One byte of a sub-negotiation: its option first, then its payload up to the bound.
    void Store(uint8_t byte);

    enum class State {
        kData,
        kCommand,            // after IAC
        kOption,             // after IAC and a negotiation verb
        kSubnegotiation,     // inside SB ... IAC SE
        kSubnegotiationIac,  // after IAC inside a sub-negotiation
    };

    State state_ = State::kData;
    uint8_t verb_ = 0;
    TelnetCommand pending_;
    bool hasOption_ = false;
    bool overlong_ = false;
};

}  // namespace quorin::line::telnet

#include "line/telnet_codec.h"

#include <utility>

namespace quorin::line::telnet {

void AppendData(std::string& out, std::span<const uint8_t> data) {
    for (const uint8_t byte : data) {
        out.push_back(static_cast<char>(byte));
        if (byte == kIac) out.push_back(static_cast<char>(kIac));
    }
}

void AppendNegotiation(std::string& out, uint8_t verb, uint8_t option) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

void AppendSubnegotiation(std::string& out, uint8_t option, std::span<const uint8_t> payload) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(kSb));
    out.push_back(static_cast<char>(option));
    AppendData(out, payload);
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(kSe));
}

void TelnetDecoder::Feed(std::span<const uint8_t> bytes, std::string& data,
                         std::vector<TelnetCommand>& commands) {
    for (const uint8_t byte : bytes) Step(byte, data, commands);
}

void TelnetDecoder::Store(uint8_t byte) {
    if (!hasOption_) {
        pending_.option = byte;
        hasOption_ = true;
    } else if (pending_.payload.size() < kMaximumSubnegotiation) {
        pending_.payload.push_back(static_cast<char>(byte));
    } else {
        overlong_ = true;
    }
}

void TelnetDecoder::Step(uint8_t byte, std::string& data, std::vector<TelnetCommand>& commands) {
    switch (state_) {
        case State::kData:
            if (byte == kIac) {
                state_ = State::kCommand;
            } else {
                data.push_back(static_cast<char>(byte));
            }
            break;
        case State::kCommand:
            if (byte == kIac) {
                data.push_back(static_cast<char>(kIac));
                state_ = State::kData;
            } else if (byte >= kWill) {
                verb_ = byte;
                state_ = State::kOption;
            } else if (byte == kSb) {
                pending_ = TelnetCommand{TelnetCommand::Kind::kSubnegotiation, kSb, 0, {}};
                hasOption_ = false;
                overlong_ = false;
                state_ = State::kSubnegotiation;
            } else {
                commands.push_back(TelnetCommand{TelnetCommand::Kind::kOther, byte, 0, {}});
                state_ = State::kData;
            }
            break;
        case State::kOption:
            commands.push_back(TelnetCommand{TelnetCommand::Kind::kNegotiation, verb_, byte, {}});
            state_ = State::kData;
            break;
        case State::kSubnegotiation:
            if (byte == kIac) {
                state_ = State::kSubnegotiationIac;
            } else {
                Store(byte);
            }
            break;
        case State::kSubnegotiationIac:
            if (byte == kIac) {
                Store(kIac);
                state_ = State::kSubnegotiation;
            } else if (byte == kSe) {
                // IAC SB IAC SE names no option: nothing to report.
                if (hasOption_ && !overlong_) commands.push_back(std::move(pending_));
                pending_ = TelnetCommand{};
                state_ = State::kData;
            } else {
                // A command inside a sub-negotiation that was never ended: RFC 855 leaves it
                // undefined. The sub-negotiation is dropped and the command read as one.
                pending_ = TelnetCommand{};
                state_ = State::kCommand;
                Step(byte, data, commands);
            }
            break;
    }
}

}  // namespace quorin::line::telnet

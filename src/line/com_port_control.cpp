#include "line/com_port_control.h"

#include <algorithm>

namespace quorin::line {

namespace {

using namespace telnet;

// RFC 2217's client commands; the server answers each with the command plus 100.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerAnswerOffset = 100;

constexpr uint8_t kEightDataBits = 8;
constexpr uint8_t kNoParity = 1;
constexpr uint8_t kOneStopBit = 1;
constexpr uint8_t kNoFlowControl = 1;
constexpr uint8_t kDtrOff = 8;
constexpr uint8_t kRtsOff = 12;
constexpr uint8_t kPurgeBothBuffers = 3;

bool WeDo(uint8_t option) {
    return option == kBinaryOption || option == kSuppressGoAheadOption || option == kComPortOption;
}

bool TheyMay(uint8_t option) { return option == kBinaryOption || option == kSuppressGoAheadOption; }

void AppendComPortCommand(std::string& out, uint8_t command, std::initializer_list<uint8_t> value) {
    std::string payload(1, static_cast<char>(command));
    for (const uint8_t byte : value) payload.push_back(static_cast<char>(byte));
    AppendSubnegotiation(
        out, kComPortOption,
        std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

}  // namespace

std::string ComPortControl::Greeting() {
    std::string out;
    AppendNegotiation(out, kWill, kBinaryOption);
    ours_[kBinaryOption].asked = true;
    AppendNegotiation(out, kDo, kBinaryOption);
    theirs_[kBinaryOption].asked = true;
    AppendNegotiation(out, kWill, kComPortOption);
    ours_[kComPortOption].asked = true;
    return out;
}

std::string ComPortControl::Take(const TelnetCommand& command) {
    switch (command.kind) {
        case TelnetCommand::Kind::kNegotiation:
            return TakeNegotiation(command.verb, command.option);
        case TelnetCommand::Kind::kSubnegotiation:
            if (command.option == kComPortOption) TakeComPortAnswer(command.payload);
            break;
        case TelnetCommand::Kind::kOther:
            break;
    }
    return {};
}

// Each request is answered only when it changes the option's state, so two sides that both
// answer cannot keep each other talking (RFC 854).
std::string ComPortControl::TakeNegotiation(uint8_t verb, uint8_t option) {
    std::string out;
    const bool aboutUs = verb == kDo || verb == kDont;
    OptionState& state = aboutUs ? ours_[option] : theirs_[option];
    const bool accepted = aboutUs ? WeDo(option) : TheyMay(option);
    const bool enable = verb == kDo || verb == kWill;
    const bool wasAsked = state.asked;
    state.asked = false;
    if (enable) {
        if (!accepted) {
            // Refused once: a server that asks again and again gets no more answers to pile up.
            if (!state.refused) AppendNegotiation(out, aboutUs ? kWont : kDont, option);
            state.refused = true;
            return out;
        }
        if (state.enabled) return out;
        state.enabled = true;
        if (!wasAsked) AppendNegotiation(out, aboutUs ? kWill : kDo, option);
        if (aboutUs && option == kComPortOption) out += LineSetUp();
        return out;
    }
    if (aboutUs && option == kComPortOption && (wasAsked || state.enabled)) {
        progress_ = Progress::kRefused;
    }
    if (state.enabled) {
        state.enabled = false;
        if (!wasAsked) AppendNegotiation(out, aboutUs ? kWont : kDont, option);
    }
    return out;
}

void ComPortControl::TakeComPortAnswer(const std::string& payload) {
    if (payload.empty() || progress_ != Progress::kNegotiating) return;
    const auto command = static_cast<uint8_t>(payload[0]);
    if (command < kServerAnswerOffset + kSetBaudRate ||
        command > kServerAnswerOffset + kSetStopSize) {
        // Notifications of line and modem state, flow control and purge answers: nothing the
        // driver acts on.
        return;
    }
    const std::string value = payload.substr(1);
    std::string expected;
    switch (command - kServerAnswerOffset) {
        case kSetBaudRate:
            for (int shift = 24; shift >= 0; shift -= 8) {
                expected.push_back(static_cast<char>((baudRate_ >> shift) & 0xFF));
            }
            break;
        case kSetDataSize:
            expected.assign(1, static_cast<char>(kEightDataBits));
            break;
        case kSetParity:
            expected.assign(1, static_cast<char>(kNoParity));
            break;
        default:
            expected.assign(1, static_cast<char>(kOneStopBit));
            break;
    }
    if (value != expected) {
        progress_ = Progress::kLineDiffers;
        return;
    }
    answered_[command - kServerAnswerOffset - kSetBaudRate] = true;
    if (ours_[kComPortOption].enabled &&
        std::all_of(answered_.begin(), answered_.end(), [](bool answered) { return answered; })) {
        progress_ = Progress::kLineSet;
    }
}

// The set-up goes out only once the server has agreed to the option, as RFC 2217 has it. The
// server's answers to SET-CONTROL and PURGE-DATA are not waited for: a server whose far device
// has no modem lines (a pseudo-terminal behind ser2net) never answers DTR and RTS.
std::string ComPortControl::LineSetUp() const {
    std::string out;
    AppendComPortCommand(
        out, kSetBaudRate,
        {static_cast<uint8_t>(baudRate_ >> 24), static_cast<uint8_t>(baudRate_ >> 16),
         static_cast<uint8_t>(baudRate_ >> 8), static_cast<uint8_t>(baudRate_)});
    AppendComPortCommand(out, kSetDataSize, {kEightDataBits});
    AppendComPortCommand(out, kSetParity, {kNoParity});
    AppendComPortCommand(out, kSetStopSize, {kOneStopBit});
    AppendComPortCommand(out, kSetControl, {kNoFlowControl});
    AppendComPortCommand(out, kSetControl, {kDtrOff});
    AppendComPortCommand(out, kSetControl, {kRtsOff});
    AppendComPortCommand(out, kPurgeData, {kPurgeBothBuffers});
    return out;
}

}  // namespace quorin::line

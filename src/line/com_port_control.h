#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "line/telnet_codec.h"

namespace quorin::line {

// The driver's side of an RFC 2217 connection up to the moment the far line is set, without I/O:
// the Telnet option negotiation (BINARY both ways, COM-PORT-OPTION on the driver's side, the
// harmless SUPPRESS-GO-AHEAD when the server offers it, every other option refused) and the line
// set-up a local port gets from its device control block: the speed, 8 data bits, no parity, one
// stop bit, no flow control, DTR and RTS off, both buffers purged.
class ComPortControl {
public:
    enum class Progress {
        kNegotiating,  // the server has not yet agreed to the option or answered the line set-up
        kRefused,      // the server will not do COM port control
        kLineSet,      // the server has answered speed, data size, parity and stop size as asked
        kLineDiffers,  // the server answered a line setting with another value than asked
    };

    explicit ComPortControl(uint32_t baudRate) : baudRate_(baudRate) {}

    // What the driver says first.
    std::string Greeting();

    // Takes one command of the server's and returns what the driver says to it (often nothing).
    // Once the server agrees to COM port control, the answer carries the line set-up.
    std::string Take(const telnet::TelnetCommand& command);

    Progress progress() const { return progress_; }
    // Whether the server has agreed to COM port control (and been sent the line set-up).
    bool comPortAgreed() const { return ours_[telnet::kComPortOption].enabled; }

private:
    // One side of one option: enabled, whether the driver asked for it and waits for the
    // answer (so that the answer is not answered again), and whether it has refused it already.
    struct OptionState {
        bool enabled = false;
        bool asked = false;
        bool refused = false;
    };

    std::string TakeNegotiation(uint8_t verb, uint8_t option);
    void TakeComPortAnswer(const std::string& payload);
    std::string LineSetUp() const;

    uint32_t baudRate_;
    Progress progress_ = Progress::kNegotiating;
    // The driver's side (WILL/WONT) and the server's side (DO/DONT) of every option.
    std::array<OptionState, 256> ours_{};
    std::array<OptionState, 256> theirs_{};
    // Which of speed, data size, parity and stop size the server has answered.
    std::array<bool, 4> answered_{};
};

}  // namespace quorin::line

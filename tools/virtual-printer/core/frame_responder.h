#pragma once

#include <optional>
#include <string>

#include "core/fault_script.h"
#include "core/virtual_printer.h"
#include "core/wire_frame.h"

namespace vprinter {

// What the printer does about one request frame. On the line, in this order: a pause of
// `delay_ms`, SYN bytes every `syn_every_ms` for `syn_ms`, the late duplicate, the noise, then
// the reply frame.
struct Answer {
    bool silent = false;  // nothing goes on the line
    bool nak = false;     // a NAK alone
    bool repeat = false;  // a re-sent frame, answered again without being carried out again
    CommandOutcome outcome;
    unsigned delay_ms = 0;
    unsigned syn_ms = 0;
    unsigned syn_every_ms = 100;
    std::string late;
    std::string noise;
    std::string frame;
    // The exchange log's line for the frame.
    std::string log;
};

// Answers request frames as the printer does: carries out each new one, answers a re-sent one
// again from memory, and lets the fault script bend the answer.
class FrameResponder {
public:
    FrameResponder(VirtualPrinter& printer, FaultScript& script)
        : printer_(printer), script_(script) {}

    Answer Respond(const RequestFrame& request);

    // Whether these are the bytes of the frame answered last.
    bool IsLastFrame(const std::string& wire) const { return last_ && last_->request_wire == wire; }

private:
    struct Executed {
        std::string request_wire;
        CommandOutcome outcome;
        std::string reply_frame;
    };

    std::string LateDuplicate(const RequestFrame& request, const CommandOutcome& outcome) const;

    VirtualPrinter& printer_;
    FaultScript& script_;
    std::optional<Executed> last_;
    // The reply of the exchange before the last one, for late duplicates.
    std::string earlier_reply_;
};

}  // namespace vprinter

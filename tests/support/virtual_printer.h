#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fault_script.h"
#include "core/wire_frame.h"

namespace quorin::testing {

// One request frame as the printer took it off the line.
struct ReceivedFrame {
    uint8_t sequence = 0;
    int32_t command = -1;  // -1 when the CMD bytes were not nibbles
    std::string data;
    std::string raw;      // the whole frame as it came
    bool intact = false;  // LEN, ENQ, ETX and BCC as the protocol wants them
    uint64_t at = 0;      // the moment its last byte arrived
    uint64_t sentAt = 0;  // the moment the host wrote it
    // Written while the frame before it was still arriving: on a real line the two run together.
    bool sentOverEarlierFrame = false;
};

// Bytes the printer puts on the line `delayMs` after the previous piece (the first piece counts
// from the request).
struct Emission {
    uint64_t delayMs = 0;
    std::string bytes;
};

// The faults a reply can carry are the printer program's own (core/fault_script.h): one
// vocabulary for the printer in the tests and the printer on a pseudo-terminal.
using vprinter::FaultKind;
using vprinter::FaultRule;

class VirtualPrinter;

// How the printer answers one request.
using Reaction = std::function<std::vector<Emission>(const ReceivedFrame&, VirtualPrinter&)>;

Reaction Answer();                      // what a healthy printer says to the command
Reaction AnswerWith(std::string data);  // a sound reply carrying exactly this DATA
Reaction Refuse(int32_t resultCode);    // a sound reply whose result code is not 0
Reaction Nak();
Reaction Silence();
// The normal answer with one fault; a bad LEN is 532 unless the rule says otherwise.
Reaction Defective(FaultKind fault);
Reaction Defective(const FaultRule& fault);
Reaction After(uint64_t delayMs, Reaction then);
// `count` SYN bytes `intervalMs` apart, the first `intervalMs` after the request, then `then`.
Reaction SynBurst(int count, uint64_t intervalMs, Reaction then);
Reaction NoiseThen(std::string noise, Reaction then);
// A sound reply to the previous request (its SEQ) first, then `then`.
Reaction LateReplyThen(Reaction then);

// A printer at the far end of the line: takes request frames off the wire (in any pieces) with
// the printer program's reader, logs them, and answers each one by the next reaction of its
// script, or normally once the script is used up; a frame the reader rejects gets a NAK. Reply
// frames and their faults are the program's too. Its normal answers are lenient, unlike the
// program's command set: every command succeeds with the fields set below, whatever its data,
// but for an error text asked for a code that is no number. Its answers are scheduled on the
// caller's clock.
class VirtualPrinter {
public:
    // What the normal answers report. Text fields are code page 1251 bytes.
    std::string columns = "48";
    std::string model = "ZORM-01";
    std::string status = std::string(8, '\0');
    std::map<int32_t, std::string> errorTexts;  // command 100: code → text

    // The next requests get these reactions, one each, in order.
    void Then(Reaction reaction);
    void Then(int times, const Reaction& reaction);
    // What requests get once the script is used up (normally Answer()).
    void Otherwise(Reaction reaction) { otherwise_ = std::move(reaction); }

    // Line side: bytes from the host at `now`.
    void Receive(std::string_view bytes, uint64_t now) { Receive(bytes, now, now); }
    // Bytes the host wrote at `sentAt` whose last one arrived at `arrivedAt`; the printer acts
    // on them then.
    void Receive(std::string_view bytes, uint64_t sentAt, uint64_t arrivedAt);
    // Bytes already on the line at `at`, not caused by any request.
    void Put(std::string bytes, uint64_t at);
    // The first byte that reaches the host no later than `until`, and when it arrives.
    bool NextByte(uint64_t until, uint8_t& byte, uint64_t& at);
    // When the printer puts its next byte on the line, if it has one to send.
    std::optional<uint64_t> NextDue() const;
    // Everything still to be sent, whenever it is due (for a real line, which has no script time).
    std::string TakeAllPending();
    // The line's buffers are emptied (a port being opened and purged).
    void DropPending() { pending_.clear(); }
    bool HasPending() const { return !pending_.empty(); }

    const std::vector<ReceivedFrame>& received() const { return received_; }
    const std::vector<std::string>& writes() const { return writes_; }
    std::vector<int32_t> commands() const;

    // The normal answer's DATA for a request.
    std::string NormalData(const ReceivedFrame& request) const;
    // A reply frame to `request` with the printer's status bytes and the given faults.
    std::string BuildReply(const ReceivedFrame& request, std::string_view data,
                           const vprinter::FaultPlan& faults = {}) const;

private:
    void Take(const vprinter::RequestFrame& frame, uint64_t sentAt, uint64_t now);
    void TakeRejected(const std::string& bytes, uint64_t sentAt, uint64_t now);
    void React(const ReceivedFrame& request, uint64_t now);

    vprinter::RequestReader reader_;
    std::vector<ReceivedFrame> received_;
    std::vector<std::string> writes_;
    std::deque<Reaction> script_;
    Reaction otherwise_ = Answer();
    std::multimap<uint64_t, char> pending_;  // due time → byte, in the order they were put
};

// One fault with its settings at their defaults, and a plan of one fault for BuildReply.
FaultRule Rule(FaultKind kind);
vprinter::FaultPlan Fault(FaultKind fault);
vprinter::FaultPlan Fault(const FaultRule& fault);

// Unicode text as the printer's code page 1251 bytes (test data only: a character the code page
// lacks throws std::invalid_argument).
std::string Cp1251(std::u16string_view text);

}  // namespace quorin::testing

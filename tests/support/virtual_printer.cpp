/*
 * Turns the host's bytes into logged frames and timed reply bytes. Receive feeds the reader; a
 * whole frame goes to Take and a rejected one to TakeRejected, and both log it in received_ and
 * pass it to React. React picks the reaction and queues its pieces through Put in pending_, which
 * NextByte or TakeAllPending drains. The reactions are closures that call back into the printer
 * for NormalData and BuildReply when the request arrives, so a field such as `columns` changed
 * between two requests shows in the second answer.
 */
#include "support/virtual_printer.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "core/code_page.h"
#include "core/reply_faults.h"
#include "core/virtual_printer.h"

namespace quorin::testing {

namespace {

// Delays are relative, so `rest` counts from the last piece of `first`, not from the request.
std::vector<Emission> Then(std::vector<Emission> first, std::vector<Emission> rest) {
    first.insert(first.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
    return first;
}

std::string Byte(unsigned char byte) { return std::string(1, static_cast<char>(byte)); }

}  // namespace

FaultRule Rule(FaultKind kind) {
    FaultRule rule;
    rule.kind = kind;
    return rule;
}

vprinter::FaultPlan Fault(FaultKind fault) { return Fault(Rule(fault)); }

vprinter::FaultPlan Fault(const FaultRule& fault) {
    vprinter::FaultPlan plan;
    plan.Add(fault);
    return plan;
}

Reaction Answer() {
    return [](const ReceivedFrame& request, VirtualPrinter& printer) {
        return std::vector<Emission>{{0, printer.BuildReply(request, printer.NormalData(request))}};
    };
}

Reaction AnswerWith(std::string data) {
    return [data = std::move(data)](const ReceivedFrame& request, VirtualPrinter& printer) {
        return std::vector<Emission>{{0, printer.BuildReply(request, data)}};
    };
}

// Refuse(5) sends the DATA "5\t": the code and its TAB, with no further field.
Reaction Refuse(int32_t resultCode) { return AnswerWith(std::to_string(resultCode) + "\t"); }

Reaction Nak() {
    return [](const ReceivedFrame&, VirtualPrinter&) {
        return std::vector<Emission>{{0, Byte(vprinter::kNak)}};
    };
}

// The request is still logged; it just queues nothing.
Reaction Silence() {
    return [](const ReceivedFrame&, VirtualPrinter&) { return std::vector<Emission>{}; };
}

Reaction Defective(FaultKind fault) { return Defective(Rule(fault)); }

Reaction Defective(const FaultRule& fault) {
    // The plan is built once, when the reaction is made, so repeated uses carry the same faults.
    return [plan = Fault(fault)](const ReceivedFrame& request, VirtualPrinter& printer) {
        return std::vector<Emission>{
            {0, printer.BuildReply(request, printer.NormalData(request), plan)}};
    };
}

Reaction After(uint64_t delayMs, Reaction then) {
    return
        [delayMs, then = std::move(then)](const ReceivedFrame& request, VirtualPrinter& printer) {
            std::vector<Emission> emissions = then(request, printer);
            // Shifting the first piece moves the whole answer, as later delays count from the
            // piece before. After(100, SynBurst(2, 50, Answer())) has delays 150, 50, 0 and so is
            // due at 150, 200 and 200. An empty answer has no front and stays silent.
            if (!emissions.empty()) emissions.front().delayMs += delayMs;
            return emissions;
        };
}

Reaction SynBurst(int count, uint64_t intervalMs, Reaction then) {
    return [count, intervalMs, then = std::move(then)](const ReceivedFrame& request,
                                                       VirtualPrinter& printer) {
        // SynBurst(3, 100, Answer()) puts SYN at 100, 200 and 300 ms, and the reply also at 300,
        // since its own delay is 0. `count` must not be negative, because it becomes a size.
        std::vector<Emission> syns(static_cast<size_t>(count),
                                   Emission{intervalMs, Byte(vprinter::kSyn)});
        return Then(std::move(syns), then(request, printer));
    };
}

Reaction NoiseThen(std::string noise, Reaction then) {
    return [noise = std::move(noise), then = std::move(then)](const ReceivedFrame& request,
                                                              VirtualPrinter& printer) {
        return Then({{0, noise}}, then(request, printer));
    };
}

Reaction LateReplyThen(Reaction then) {
    return [then = std::move(then)](const ReceivedFrame& request, VirtualPrinter& printer) {
        // The late reply carries the command and normal data of the current request; the
        // kPreviousSeq fault is what sets it apart from a sound one.
        std::string late = printer.BuildReply(request, printer.NormalData(request),
                                              Fault(FaultKind::kPreviousSeq));
        return Then({{0, std::move(late)}}, then(request, printer));
    };
}

void VirtualPrinter::Then(Reaction reaction) { script_.push_back(std::move(reaction)); }

void VirtualPrinter::Then(int times, const Reaction& reaction) {
    for (int i = 0; i < times; ++i) script_.push_back(reaction);
}

// One call may hold part of a frame or several frames. Frames completed in the same call share
// both times, and writes_ gets one entry per call, however the frames are cut.
void VirtualPrinter::Receive(std::string_view bytes, uint64_t sentAt, uint64_t arrivedAt) {
    writes_.emplace_back(bytes);
    for (const char byte : bytes) {
        switch (reader_.Feed(static_cast<unsigned char>(byte))) {
            case vprinter::RequestReader::Result::kFrame:
                Take(reader_.Frame(), sentAt, arrivedAt);
                break;
            case vprinter::RequestReader::Result::kRejected:
                TakeRejected(reader_.RejectedBytes(), sentAt, arrivedAt);
                break;
            case vprinter::RequestReader::Result::kPending:
            case vprinter::RequestReader::Result::kSkipped:
                break;
        }
    }
    // The result is dropped here: skipped bytes get no answer, and writes_ already holds them.
    reader_.TakeSkippedBytes();
}

void VirtualPrinter::Put(std::string bytes, uint64_t at) {
    // A multimap keeps equal keys in insertion order, so bytes due at the same moment leave in the
    // order they were put. A later Put with an earlier time still goes out first.
    for (char byte : bytes) pending_.emplace(at, byte);
}

bool VirtualPrinter::NextByte(uint64_t until, uint8_t& byte, uint64_t& at) {
    // A byte due exactly at `until` is delivered. On false, `byte` and `at` are left untouched.
    if (pending_.empty() || pending_.begin()->first > until) return false;
    at = pending_.begin()->first;
    byte = static_cast<uint8_t>(pending_.begin()->second);
    pending_.erase(pending_.begin());
    return true;
}

std::optional<uint64_t> VirtualPrinter::NextDue() const {
    if (pending_.empty()) return std::nullopt;
    return pending_.begin()->first;
}

std::string VirtualPrinter::TakeAllPending() {
    std::string bytes;
    for (const auto& [at, byte] : pending_) bytes.push_back(byte);
    pending_.clear();
    return bytes;
}

std::vector<int32_t> VirtualPrinter::commands() const {
    std::vector<int32_t> codes;
    for (const ReceivedFrame& frame : received_) codes.push_back(frame.command);
    return codes;
}

std::string VirtualPrinter::NormalData(const ReceivedFrame& request) const {
    switch (request.command) {
        case vprinter::kCommandReadParameter:
            return "0\t" + columns + "\t";
        case vprinter::kCommandModelName:
            return "0\t" + model + "\t";
        case vprinter::kCommandErrorText: {
            // Without a TAB, find returns npos and the whole DATA is taken as the code.
            const std::string code = request.data.substr(0, request.data.find('\t'));
            int32_t value = 0;
            const auto [end, error] =
                std::from_chars(code.data(), code.data() + code.size(), value);
            // Both tests are needed: an empty or overflowing code sets `error`, while "12x" parses
            // as 12 and is caught only because `end` stops at the x.
            if (error != std::errc() || end != code.data() + code.size()) {
                return std::to_string(vprinter::kResultBadData) + "\t";
            }
            const auto text = errorTexts.find(value);
            // The code is echoed as it was received: "007" looks up 7 but comes back as "007". An
            // unlisted code still succeeds, with the fallback text.
            return "0\t" + code + "\t" +
                   (text != errorTexts.end() ? text->second : Cp1251(u"Неизвестная ошибка")) + "\t";
        }
        default:
            return "0\t";
    }
}

std::string VirtualPrinter::BuildReply(const ReceivedFrame& request, std::string_view data,
                                       const vprinter::FaultPlan& faults) const {
    vprinter::ReplyFrame reply;
    reply.seq = request.sequence;
    reply.command = static_cast<uint16_t>(request.command);
    reply.data = data;
    // The shorter of the two lengths wins: a longer `status` is cut, and a shorter one leaves the
    // remaining bytes as ReplyFrame sets them.
    for (size_t i = 0; i < reply.status.size() && i < status.size(); ++i) {
        reply.status[i] = static_cast<unsigned char>(status[i]);
    }
    return vprinter::SpoilReply(reply, faults);
}

void VirtualPrinter::Take(const vprinter::RequestFrame& request, uint64_t sentAt, uint64_t now) {
    ReceivedFrame frame;
    frame.sequence = request.seq;
    frame.command = request.command;
    frame.data = request.data;
    frame.raw = request.wire;
    frame.intact = true;
    frame.at = now;
    frame.sentAt = sentAt;
    // Must be worked out before push_back, while back() is still the earlier frame. If that one
    // arrived at 120, a frame sent at 100 overlaps it and one sent at 120 does not.
    frame.sentOverEarlierFrame = !received_.empty() && sentAt < received_.back().at;
    received_.push_back(frame);
    React(frame, now);
}

// `intact` stays false, which is what makes React answer with a NAK, and `data` stays empty.
void VirtualPrinter::TakeRejected(const std::string& bytes, uint64_t sentAt, uint64_t now) {
    ReceivedFrame frame;
    frame.raw = bytes;
    // SEQ is the sixth byte and CMD the four after it, so they need 6 and 10 bytes; a shorter
    // piece leaves 0 and -1.
    if (bytes.size() > 5) frame.sequence = static_cast<uint8_t>(bytes[5]);
    if (bytes.size() >= 10) {
        const std::optional<uint16_t> command = vprinter::ReadNibbles(bytes.substr(6, 4));
        if (command) frame.command = *command;
    }
    frame.at = now;
    frame.sentAt = sentAt;
    received_.push_back(frame);
    React(frame, now);
}

void VirtualPrinter::React(const ReceivedFrame& request, uint64_t now) {
    std::vector<Emission> emissions;
    // A rejected frame uses up no script entry: the next reaction waits for the next intact
    // request.
    if (!request.intact) {
        emissions = Nak()(request, *this);
    } else if (!script_.empty()) {
        // Taken off the script before it runs, so a reaction may itself call Then on the printer.
        const Reaction reaction = std::move(script_.front());
        script_.pop_front();
        emissions = reaction(request, *this);
    } else {
        emissions = otherwise_(request, *this);
    }
    // `at` is a running total: from 1000, delays of 100 and 50 fall due at 1100 and 1150. The
    // bytes within one piece share one time.
    uint64_t at = now;
    for (const Emission& emission : emissions) {
        at += emission.delayMs;
        Put(emission.bytes, at);
    }
}

std::string Cp1251(std::u16string_view text) {
    std::string utf8;
    // Converts one UTF-16 unit at a time, which is enough because no code page 1251 character
    // needs two.
    for (char16_t character : text) vprinter::AppendUtf8(utf8, character);
    const std::optional<std::string> bytes = vprinter::Utf8ToCp1251(utf8);
    if (!bytes) throw std::invalid_argument("test text outside code page 1251");
    return *bytes;
}

}  // namespace quorin::testing

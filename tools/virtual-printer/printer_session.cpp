#include "printer_session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "byte_display.h"
#include "code_page.h"

namespace vprinter {
namespace {

// A request frame is written in one go; a gap this long inside one means it will not be
// finished.
constexpr std::chrono::milliseconds kFrameGapLimit{500};
constexpr std::array<unsigned char, 7> kNoiseCycle = {0x00, 0x03, 0xFF, 0x7E, 0x04, 0x30, 0x0A};
// A NAK sent at one line speed as a receiver at another speed takes it.
constexpr std::string_view kGarbledNak = "\xF8\x80";
// Stands in for a control byte that a fault leaves out.
constexpr char kMissingByte = 0x00;

unsigned char NextSeq(unsigned char seq) {
    return seq == 255 ? 32 : static_cast<unsigned char>(seq + 1);
}
unsigned char PreviousSeq(unsigned char seq) {
    return seq <= 32 ? 255 : static_cast<unsigned char>(seq - 1);
}

std::string Notes(const FaultPlan& plan) {
    if (plan.notes.empty()) {
        return {};
    }
    std::string text = "; script:";
    for (const auto& note : plan.notes) {
        text += " " + note;
    }
    return text;
}

}  // namespace

PrinterSession::PrinterSession(PseudoTerminal& line, VirtualPrinter& printer, FaultScript& script,
                               LineWriter& writer, ExchangeLog& log, TextReceipt& text,
                               ReceiptImage& image, SessionSettings settings)
    : line_(line),
      printer_(printer),
      script_(script),
      writer_(writer),
      log_(log),
      text_(text),
      image_(image),
      settings_(std::move(settings)),
      pace_(settings_.pace_baud) {}

void PrinterSession::Run() {
    while (!finished_) {
        const auto wake = StopSignals::WaitUntil(line_.Master(), POLLIN, frame_gap_deadline_);
        if (wake == StopSignals::Wake::kStop) {
            return;
        }
        if (wake == StopSignals::Wake::kTimeout) {
            const std::string partial = reader_.AbandonFrame();
            frame_gap_deadline_ = StopSignals::Clock::time_point::max();
            log_.Line("rx incomplete frame dropped after 500 ms without a byte: " +
                      ShowRawBytes(partial) + " => no answer");
            continue;
        }
        ReadAvailable();
    }
}

void PrinterSession::ReadAvailable() {
    const ssize_t count = ReadIntoIncoming();
    if (count <= 0) {
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            // No client holds the port and the line reports it; wait a little rather than spin.
            StopSignals::Sleep(std::chrono::milliseconds(50));
        }
        return;
    }
    if (HeardAtWrongSpeed()) {
        return;
    }
    TakeIncoming();
}

ssize_t PrinterSession::ReadIntoIncoming() {
    std::array<char, 4096> buffer{};
    const ssize_t count = read(line_.Master(), buffer.data(), buffer.size());
    const auto now = StopSignals::Clock::now();
    for (ssize_t i = 0; i < count; ++i) {
        incoming_.emplace_back(static_cast<unsigned char>(buffer[i]), now);
    }
    return count;
}

void PrinterSession::TakeIncoming() {
    while (!incoming_.empty() && !finished_) {
        const auto [byte, read_at] = incoming_.front();
        incoming_.pop_front();
        if (!reader_.InsideFrame() && byte == kSoh) {
            frame_sent_over_earlier_ = pace_.BusyAt(read_at);
        }
        const auto arrival = pace_.Arrive(read_at);
        const RequestReader::Result result = reader_.Feed(byte);
        if (result == RequestReader::Result::kFrame || result == RequestReader::Result::kRejected) {
            // The printer acts on a frame once its last byte is in, not when it was written.
            WaitForArrival(arrival);
        }
        switch (result) {
            case RequestReader::Result::kSkipped:
                break;
            case RequestReader::Result::kPending:
                LogSkipped();
                break;
            case RequestReader::Result::kFrame:
                LogSkipped();
                if (frame_sent_over_earlier_) {
                    const bool copy = last_ && last_->request_wire == reader_.Frame().wire;
                    log_.Line(std::string("rx frame sent while an earlier one was still arriving") +
                              (copy ? ": a copy of it" : ""));
                }
                HandleFrame(reader_.Frame());
                break;
            case RequestReader::Result::kRejected:
                LogSkipped();
                log_.Line("rx bad frame: " + reader_.RejectReason() + " => NAK");
                writer_.Write(std::string(1, static_cast<char>(kNak)));
                break;
        }
        if (StopSignals::Requested()) {
            return;
        }
    }
    LogSkipped();
    frame_gap_deadline_ = reader_.InsideFrame()
                              ? std::max(StopSignals::Clock::now(), pace_.FreeAt()) + kFrameGapLimit
                              : StopSignals::Clock::time_point::max();
}

// Keeps reading the terminal while the line is still delivering a frame, so that bytes written
// meanwhile are known to have been written then.
void PrinterSession::WaitForArrival(StopSignals::Clock::time_point arrival) {
    while (StopSignals::Clock::now() < arrival) {
        if (StopSignals::WaitUntil(line_.Master(), POLLIN, arrival) != StopSignals::Wake::kReady) {
            return;
        }
        const ssize_t count = ReadIntoIncoming();
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            // The terminal cannot be read just now: let the line finish without watching it.
            StopSignals::WaitUntil(-1, 0, arrival);
            return;
        }
    }
}

bool PrinterSession::HeardAtWrongSpeed() {
    const auto printer_speed = script_.LineSpeed();
    if (!printer_speed) {
        return false;
    }
    const unsigned client_speed = line_.ClientLineSpeed();
    if (client_speed == *printer_speed) {
        return false;
    }
    std::string bytes;
    for (const auto& [byte, read_at] : incoming_) {
        bytes.push_back(static_cast<char>(byte));
    }
    incoming_.clear();
    // Neither side can read the other: the printer hears garbage, answers it with a NAK, and
    // that NAK reaches the client as garbage too.
    log_.Line("rx " + std::to_string(bytes.size()) + " byte(s) sent at " +
              std::to_string(client_speed) + " baud while the printer runs at " +
              std::to_string(*printer_speed) + ": " + ShowRawBytes(bytes) + " => garbled NAK " +
              ShowRawBytes(std::string(kGarbledNak)));
    writer_.Write(std::string(kGarbledNak));
    return true;
}

void PrinterSession::LogSkipped() {
    const std::string skipped = reader_.TakeSkippedBytes();
    if (!skipped.empty()) {
        log_.Line("rx " + std::to_string(skipped.size()) +
                  " byte(s) outside any frame: " + ShowRawBytes(skipped) + " => ignored");
    }
}

void PrinterSession::HandleFrame(const RequestFrame& request) {
    FaultPlan plan = script_.PlanFor(request.command);
    const std::string head = "rx SEQ=" + std::to_string(request.seq) +
                             " CMD=" + std::to_string(request.command) +
                             " DATA=" + ShowBytes(request.data);
    if (plan.silent) {
        log_.Line(head + " => no answer" + Notes(plan));
        return;
    }
    if (plan.nak) {
        log_.Line(head + " => NAK" + Notes(plan));
        writer_.Write(std::string(1, static_cast<char>(kNak)));
        return;
    }

    const bool repeat = last_ && last_->request_wire == request.wire;
    CommandOutcome outcome;
    std::string what;
    if (repeat) {
        // A re-sent frame the printer already carried out: answer again, print nothing twice.
        outcome = last_->outcome;
        outcome.paper.reset();
        what = "repeated reply (already executed)";
    } else {
        if (plan.error) {
            outcome = printer_.Refuse(plan.error->first, plan.error->second);
        } else {
            outcome = printer_.Execute(request.command, request.data);
        }
        if (plan.fields) {
            outcome.reply_data = *plan.fields;
        }
        if (plan.status) {
            outcome.status = *plan.status;
        }
        what = "reply";
    }

    const ReplyFrame reply{request.seq, request.command, outcome.reply_data, outcome.status};
    const std::string frame = SpoilReply(reply, plan);
    const std::string late = plan.late_duplicate ? LateDuplicate(request, outcome) : std::string();
    if (!repeat) {
        earlier_reply_ = last_ ? last_->reply_frame : std::string();
        last_ = Executed{request.wire, outcome, BuildReplyFrame(reply)};
        if (outcome.paper) {
            Record(*outcome.paper);
        }
    }
    log_.Line(head + " => " + what + " DATA=" + ShowBytes(outcome.reply_data) +
              " STATUS=" + ShowStatus(outcome.status) + Notes(plan));

    if (!Deliver(plan, late, frame)) {
        return;
    }
    if (settings_.exit_after_cut && !repeat && outcome.paper &&
        outcome.paper->kind == PaperEvent::Kind::kCut) {
        WaitForClientToClose();
        finished_ = true;
    }
}

std::string PrinterSession::SpoilReply(const ReplyFrame& reply, const FaultPlan& plan) const {
    ReplyFrame sent = reply;
    if (plan.wrong_seq) {
        sent.seq = NextSeq(sent.seq);
    }
    if (plan.wrong_cmd) {
        sent.command = static_cast<std::uint16_t>(sent.command + 1);
    }
    std::string frame = BuildReplyFrame(sent);
    const ReplyLayout layout = ReplyLayoutFor(sent.data.size());
    if (plan.len || plan.no_eot || plan.no_enq) {
        if (plan.len) {
            std::string len;
            AppendNibbles(len, *plan.len);
            frame.replace(1, 4, len);
        }
        if (plan.no_eot) {
            frame[layout.eot] = kMissingByte;
        }
        if (plan.no_enq) {
            frame[layout.enq] = kMissingByte;
        }
        // The checksum matches the bytes as sent, so only the spoilt field is wrong.
        std::string bcc;
        AppendNibbles(bcc, FrameChecksum(std::string_view(frame).substr(1, layout.enq)));
        frame.replace(layout.bcc, 4, bcc);
    }
    if (plan.bad_bcc) {
        const auto bcc = ReadNibbles(std::string_view(frame).substr(layout.bcc, 4));
        std::string wrong;
        AppendNibbles(wrong, static_cast<std::uint16_t>(bcc.value_or(0) + 1));
        frame.replace(layout.bcc, 4, wrong);
    }
    if (plan.no_etx) {
        frame[layout.etx] = kMissingByte;
    }
    return frame;
}

std::string PrinterSession::LateDuplicate(const RequestFrame& request,
                                          const CommandOutcome& outcome) const {
    const bool repeat = last_ && last_->request_wire == request.wire;
    const std::string& earlier = repeat ? earlier_reply_ : (last_ ? last_->reply_frame : "");
    if (!earlier.empty()) {
        return earlier;
    }
    // Nothing was answered before: make up the answer an exchange before this one would have had.
    return BuildReplyFrame(
        ReplyFrame{PreviousSeq(request.seq), request.command, outcome.reply_data, outcome.status});
}

bool PrinterSession::Deliver(const FaultPlan& plan, const std::string& late,
                             const std::string& frame) {
    const auto write = [&](const std::string& bytes) {
        const auto result = writer_.Write(bytes);
        if (result == LineWriter::Result::kBlocked) {
            log_.Line("tx the client stopped reading; the rest of the answer was dropped");
        }
        return result == LineWriter::Result::kWritten;
    };
    if (plan.delay_ms > 0 &&
        StopSignals::Sleep(std::chrono::milliseconds(plan.delay_ms)) == StopSignals::Wake::kStop) {
        return false;
    }
    if (plan.syn_ms > 0) {
        const auto end = StopSignals::Clock::now() + std::chrono::milliseconds(plan.syn_ms);
        while (StopSignals::Clock::now() < end) {
            if (!write(std::string(1, static_cast<char>(kSyn)))) {
                return false;
            }
            const auto next = std::min(
                end, StopSignals::Clock::now() + std::chrono::milliseconds(plan.syn_every_ms));
            if (StopSignals::WaitUntil(-1, 0, next) == StopSignals::Wake::kStop) {
                return false;
            }
        }
    }
    if (!late.empty() && !write(late)) {
        return false;
    }
    if (plan.noise_bytes > 0) {
        std::string noise;
        for (unsigned i = 0; i < plan.noise_bytes; ++i) {
            noise.push_back(static_cast<char>(kNoiseCycle[i % kNoiseCycle.size()]));
        }
        if (!write(noise)) {
            return false;
        }
    }
    return write(frame);
}

void PrinterSession::Record(const PaperEvent& event) {
    text_.Add(event);
    image_.Add(event);
    if (event.kind == PaperEvent::Kind::kCut) {
        WritePreview();
    }
}

void PrinterSession::WritePreview() {
    if (settings_.png_path.empty()) {
        return;
    }
    const std::string error = image_.Write(settings_.png_path);
    if (!error.empty()) {
        log_.Line("png " + error);
        std::fprintf(stderr, "quorin-virtual-printer: %s\n", error.c_str());
    }
}

void PrinterSession::WaitForClientToClose() {
    // Only the client's close proves it has the answer: bytes on their way through the terminal
    // show in no count, and the printer's exit would throw them away.
    line_.LetGo();
    StopSignals::WaitUntil(line_.Master(), POLLHUP, StopSignals::Clock::time_point::max());
}

}  // namespace vprinter

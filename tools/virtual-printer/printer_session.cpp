#include "printer_session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "core/byte_display.h"
#include "core/code_page.h"

namespace vprinter {
namespace {

// A request frame is written in one go; a gap this long inside one means it will not be
// finished.
constexpr std::chrono::milliseconds kFrameGapLimit{500};
// A NAK sent at one line speed as a receiver at another speed takes it.
constexpr std::string_view kGarbledNak = "\xF8\x80";
// The line's pace is reckoned in microseconds since the session began.
constexpr std::uint64_t kPaceTicksPerSecond = 1000000;

}  // namespace

PrinterSession::PrinterSession(PseudoTerminal& line, VirtualPrinter& printer, FaultScript& script,
                               LineWriter& writer, ExchangeLog& log, TextReceipt& text,
                               ReceiptImage& image, SessionSettings settings)
    : line_(line),
      script_(script),
      writer_(writer),
      log_(log),
      text_(text),
      image_(image),
      settings_(std::move(settings)),
      responder_(printer, script),
      pace_(settings_.pace_baud, kPaceTicksPerSecond) {}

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

std::uint64_t PrinterSession::PaceTicks(StopSignals::Clock::time_point at) const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(at - started_).count());
}

StopSignals::Clock::time_point PrinterSession::PaceTime(std::uint64_t ticks) const {
    return started_ + std::chrono::microseconds(ticks);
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
            frame_sent_over_earlier_ = pace_.BusyAt(PaceTicks(read_at));
        }
        const auto arrival = PaceTime(pace_.Carry(1, PaceTicks(read_at)));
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
                    const bool copy = responder_.IsLastFrame(reader_.Frame().wire);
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
    frame_gap_deadline_ =
        reader_.InsideFrame()
            ? std::max(StopSignals::Clock::now(), PaceTime(pace_.FreeAt())) + kFrameGapLimit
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
    const Answer answer = responder_.Respond(request);
    if (answer.silent) {
        log_.Line(answer.log);
        return;
    }
    if (answer.nak) {
        log_.Line(answer.log);
        writer_.Write(std::string(1, static_cast<char>(kNak)));
        return;
    }
    if (answer.outcome.paper) {
        Record(*answer.outcome.paper);
    }
    log_.Line(answer.log);

    if (!Deliver(answer)) {
        return;
    }
    if (settings_.exit_after_cut && answer.outcome.paper &&
        answer.outcome.paper->kind == PaperEvent::Kind::kCut) {
        WaitForClientToClose();
        finished_ = true;
    }
}

bool PrinterSession::Deliver(const Answer& answer) {
    const auto write = [&](const std::string& bytes) {
        const auto result = writer_.Write(bytes);
        if (result == LineWriter::Result::kBlocked) {
            log_.Line("tx the client stopped reading; the rest of the answer was dropped");
        }
        return result == LineWriter::Result::kWritten;
    };
    if (answer.delay_ms > 0 && StopSignals::Sleep(std::chrono::milliseconds(answer.delay_ms)) ==
                                   StopSignals::Wake::kStop) {
        return false;
    }
    if (answer.syn_ms > 0) {
        const auto end = StopSignals::Clock::now() + std::chrono::milliseconds(answer.syn_ms);
        while (StopSignals::Clock::now() < end) {
            if (!write(std::string(1, static_cast<char>(kSyn)))) {
                return false;
            }
            const auto next = std::min(
                end, StopSignals::Clock::now() + std::chrono::milliseconds(answer.syn_every_ms));
            if (StopSignals::WaitUntil(-1, 0, next) == StopSignals::Wake::kStop) {
                return false;
            }
        }
    }
    if (!answer.late.empty() && !write(answer.late)) {
        return false;
    }
    if (!answer.noise.empty() && !write(answer.noise)) {
        return false;
    }
    return write(answer.frame);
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

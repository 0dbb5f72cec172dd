#include "link/printer_link.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "common/code_page_1251.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "line/line_timing.h"
#include "link/frame_format.h"

namespace quorin {

namespace {

using namespace frame;

// The printer has this long after a send has left the port, or after the last byte it sent,
// before the attempt counts as failed; a SYN renews it.
constexpr uint64_t kQuietPeriodMs = 500;
// However busy the printer says it is, one send waits no longer than this.
constexpr uint64_t kSendDeadlineMs = 15000;
constexpr int kMaxSends = 3;

constexpr size_t kHeaderBytes = kLengthOffset + kNumberBytes;
constexpr size_t kStatusToEnq = kStatusBytes + 1;

void AppendNumber(std::string& frame, uint16_t value) {
    for (int shift = 12; shift >= 0; shift -= 4) {
        frame.push_back(static_cast<char>(kNibbleBase + ((value >> shift) & 0x0F)));
    }
}

std::string BuildRequestFrame(uint8_t sequence, int32_t command, std::string_view data) {
    std::string frame;
    frame.reserve(data.size() + kRequestFraming);
    frame.push_back(static_cast<char>(kSoh));
    AppendNumber(frame, static_cast<uint16_t>(data.size() + kRequestFraming + kLengthBias));
    frame.push_back(static_cast<char>(sequence));
    AppendNumber(frame, static_cast<uint16_t>(command));
    frame.append(data);
    frame.push_back(static_cast<char>(kEnq));
    AppendNumber(frame, FrameChecksum(std::string_view(frame).substr(kLengthOffset)));
    frame.push_back(static_cast<char>(kEtx));
    return frame;
}

// Collects the reply to one request byte by byte. Each state is a stretch of the wire: before
// a frame, inside its header (LEN not yet known) and inside its body.
class ReplyReceiver {
public:
    enum class State { kWaitingForSoh, kHeader, kBody };

    // What one byte meant to the exchange.
    enum class Event {
        kDropped,   // noise before a frame; the deadlines stay
        kHeard,     // the printer is talking (SYN or a stored byte); the quiet deadline renews
        kFailed,    // NAK or a broken frame: this attempt is over
        kAccepted,  // the whole reply to this request is in
    };

    explicit ReplyReceiver(std::string_view request)
        : sequence_(static_cast<uint8_t>(request[kSequenceOffset])),
          command_(request.substr(kCommandOffset, kNumberBytes)) {}

    Event Feed(uint8_t byte) {
        switch (state_) {
            case State::kWaitingForSoh:
                if (byte == kSoh) {
                    buffer_.push_back(static_cast<char>(byte));
                    state_ = State::kHeader;
                    return Event::kHeard;
                }
                if (byte == kNak) return Event::kFailed;
                if (byte == kSyn) return Event::kHeard;
                return Event::kDropped;
            case State::kHeader:
                buffer_.push_back(static_cast<char>(byte));
                if (buffer_.size() < kHeaderBytes) return Event::kHeard;
                return TakeLength();
            case State::kBody:
                buffer_.push_back(static_cast<char>(byte));
                if (buffer_.size() < expectedLength_) return Event::kHeard;
                return CheckFrame();
        }
        return Event::kFailed;
    }

    bool IsIdle() const { return state_ == State::kWaitingForSoh; }

    // Back to waiting for a frame, forgetting any part of one.
    void Reset() {
        buffer_.clear();
        expectedLength_ = 0;
        state_ = State::kWaitingForSoh;
    }

    ReplyFrame Reply() const {
        const size_t eot = expectedLength_ - kReplyFraming + kDataOffset;
        return ReplyFrame{buffer_.substr(kDataOffset, eot - kDataOffset),
                          buffer_.substr(eot + 1, kStatusBytes)};
    }

private:
    Event TakeLength() {
        const std::optional<uint16_t> length =
            ReadNumber(std::string_view(buffer_).substr(kLengthOffset));
        if (!length || *length < kMinReplyLength || *length > kMaxReplyLength) {
            return Event::kFailed;
        }
        expectedLength_ = *length - kLengthBias;
        state_ = State::kBody;
        return Event::kHeard;
    }

    Event CheckFrame() {
        const std::string_view frame(buffer_);
        const size_t enq = expectedLength_ - 1 - kNumberBytes - 1;
        if (static_cast<uint8_t>(frame.back()) != kEtx ||
            static_cast<uint8_t>(frame[enq]) != kEnq ||
            static_cast<uint8_t>(frame[enq - kStatusToEnq]) != kEot) {
            return Event::kFailed;
        }
        const std::optional<uint16_t> checksum = ReadNumber(frame.substr(enq + 1));
        if (!checksum || *checksum != FrameChecksum(frame.substr(kLengthOffset, enq))) {
            return Event::kFailed;
        }
        if (static_cast<uint8_t>(frame[kSequenceOffset]) != sequence_ ||
            frame.substr(kCommandOffset, kNumberBytes) != command_) {
            // A late answer to an earlier request: forget it and keep listening.
            Reset();
            return Event::kHeard;
        }
        return Event::kAccepted;
    }

    const uint8_t sequence_;
    const std::string_view command_;
    State state_ = State::kWaitingForSoh;
    std::string buffer_;
    size_t expectedLength_ = 0;
};

// Writes the request and returns the moment its last byte has left the port, or the system's
// refusal when the port did not take it whole. A port may report a write done once the bytes are in
// its buffer (a kernel queue, a USB adapter), so the frame's own time on the line counts from the
// start of the write.
std::variant<uint64_t, SystemFailure> SendFrame(PrinterLink& link, std::string_view request) {
    const uint64_t start = link.clock().NowMs();
    std::optional<SystemFailure> refused = link.line().WriteAll(
        std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size()));
    if (refused) return std::move(*refused);
    return std::max(link.clock().NowMs(),
                    start + line::SendTimeMs(request.size(), link.baudRate()));
}

// One attempt: listens until the reply is in, the printer rejects the frame or breaks it, it
// stays quiet for the quiet period, or the send deadline passes. Both deadlines count from the
// moment the request has left the port. A NAK or a broken frame that comes while the request is
// still on the line ends the attempt only once the request has left, so that no copy is sent on
// top of it; a sound reply in the meantime is still taken.
std::optional<ReplyFrame> ListenForReply(PrinterLink& link, std::string_view request,
                                         uint64_t sentAt, uint64_t sendDeadline,
                                         uint64_t quietPeriodMs) {
    platform::TickClock& clock = link.clock();
    ReplyReceiver receiver(request);
    uint64_t quietDeadline = sentAt + quietPeriodMs;
    bool rejected = false;
    for (;;) {
        if (clock.NowMs() >= sendDeadline) return std::nullopt;
        if (rejected && receiver.IsIdle() && clock.NowMs() >= sentAt) return std::nullopt;
        uint8_t byte = 0;
        if (link.line().ReadByte(byte)) {
            switch (receiver.Feed(byte)) {
                case ReplyReceiver::Event::kAccepted:
                    return receiver.Reply();
                case ReplyReceiver::Event::kFailed:
                    if (clock.NowMs() >= sentAt) return std::nullopt;
                    rejected = true;
                    receiver.Reset();
                    continue;
                case ReplyReceiver::Event::kHeard:
                    quietDeadline = std::max(quietDeadline, clock.NowMs() + quietPeriodMs);
                    break;
                case ReplyReceiver::Event::kDropped:
                    break;
            }
        }
        if (clock.NowMs() >= quietDeadline) return std::nullopt;
    }
}

// Checks the size, takes the link's next sequence number and builds the frame every send of this
// exchange writes.
std::string NextRequestFrame(PrinterLink& link, int32_t command, std::string_view data) {
    if (data.size() > kMaxRequestData) throw DriverError(messages::kFrameTooLarge);
    return BuildRequestFrame(static_cast<uint8_t>(link.TakeSequence()), command, data);
}

DriverError NotAcknowledged(std::string_view request) {
    return DriverError(
        messages::NotAcknowledged(WidenCp1251(request.substr(kCommandOffset, kNumberBytes))));
}

}  // namespace

PrinterLink::PrinterLink(line::LinkServices& services, std::u16string_view comPort,
                         uint32_t baudRate)
    : line_(services.OpenLine(comPort, baudRate)), clock_(&services.Clock()), baudRate_(baudRate) {
    constexpr uint64_t kSequenceSpan = kLastSequence - kFirstSequence + 1;
    sequence_ = kFirstSequence + static_cast<int32_t>(clock_->NowMs() % kSequenceSpan);
}

PrinterLink::PrinterLink(std::unique_ptr<line::PrinterLine> line, platform::TickClock& clock,
                         uint32_t baudRate, int32_t sequence)
    : line_(std::move(line)), clock_(&clock), baudRate_(baudRate), sequence_(sequence) {}

int32_t PrinterLink::TakeSequence() {
    const int32_t taken = sequence_;
    sequence_ = sequence_ >= kLastSequence ? kFirstSequence : sequence_ + 1;
    return taken;
}

ReplyFrame ExchangeFrame(PrinterLink& link, int32_t command, std::string_view data) {
    const std::string request = NextRequestFrame(link, command, data);

    for (int sends = 0;;) {
        auto sent = SendFrame(link, request);
        if (auto* refused = std::get_if<SystemFailure>(&sent)) {
            throw DriverError(std::move(*refused));
        }
        const uint64_t sentAt = std::get<uint64_t>(sent);
        const uint64_t sendDeadline = sentAt + kSendDeadlineMs;
        std::optional<ReplyFrame> reply =
            ListenForReply(link, request, sentAt, sendDeadline, kQuietPeriodMs);
        if (reply) return std::move(*reply);
        // An attempt that used up its whole deadline is never followed by another one.
        if (link.clock().NowMs() >= sendDeadline || ++sends == kMaxSends) {
            throw NotAcknowledged(request);
        }
    }
}

std::optional<ReplyFrame> ProbeFrame(PrinterLink& link, int32_t command, std::string_view data,
                                     uint64_t quietPeriodMs) {
    const std::string request = NextRequestFrame(link, command, data);
    const auto sent = SendFrame(link, request);
    const uint64_t* sentAt = std::get_if<uint64_t>(&sent);
    if (sentAt == nullptr) return std::nullopt;
    return ListenForReply(link, request, *sentAt, *sentAt + kSendDeadlineMs, quietPeriodMs);
}

uint16_t FrameChecksum(std::string_view bytes) {
    uint16_t sum = 0;
    for (char byte : bytes) sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(byte));
    return sum;
}

}  // namespace quorin

/*
 * Tells the traffic on a printer line as time-stamped text with hex dumps, while the traffic
 * itself passes unchanged. A TracingPort stands in front of the real line and reports writes and
 * received bytes to a FrameTrace. A write is described at once as a request; received bytes run
 * through a small state machine that gathers a reply until its announced length is reached, and
 * collects stray bytes apart. The last request is kept to recognise a resend and to match replies.
 * Flush has to be called when the traffic ends, or an unfinished reply and pending stray bytes
 * stay untold.
 */
#include "frame_trace.h"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/code_page_1251.h"
#include "document/print_job.h"
#include "host_text.h"
#include "link/frame_format.h"
#include "link/printer_commands.h"
#include "link/printer_link.h"
#include "printer_command_name.h"

namespace quorin::hostcli {

namespace {

using namespace quorin::frame;

constexpr size_t kHexBytesPerLine = 32;
// As wide as the stamp that Emit writes, "[   1.234] ", so the hex lines stand under the text up
// to 9999 seconds.
constexpr std::string_view kIndent = "           ";

std::string Hex(uint8_t byte) {
    std::array<char, 3> text{};
    std::snprintf(text.data(), text.size(), "%02x", byte);
    return text.data();
}

std::string HexBytes(std::string_view bytes) {
    std::string text;
    for (char byte : bytes) {
        if (!text.empty()) text += ' ';
        text += Hex(static_cast<uint8_t>(byte));
    }
    return text;
}

// Printer text is code page 1251; control bytes show as \xNN so nothing on the line is hidden.
std::string ShowPrinterText(std::string_view field) {
    std::string text;
    size_t plainFrom = 0;
    // Decodes the run of plain bytes since the last escaped one. For A"B it is called with A, then
    // the quote is written as \", and the call after the loop adds B.
    auto flushPlain = [&](size_t end) {
        text += EncodeUtf8(WidenCp1251(field.substr(plainFrom, end - plainFrom)));
    };
    for (size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<uint8_t>(field[i]);
        // Quotes and backslashes are escaped too, because ShowFields puts the text in quotes and a
        // bare one would look like the end of the field.
        if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
            flushPlain(i);
            text += byte == '"' || byte == '\\' ? std::string("\\") + static_cast<char>(byte)
                                                : "\\x" + Hex(byte);
            plainFrom = i + 1;
        }
    }
    flushPlain(field.size());
    return text;
}

// Barcode values are the bytes the symbol carries, often UTF-8; shown as such when they are.
std::string ShowBarcodeValue(std::string_view field) {
    size_t badOffset = 0;
    // A value that fails this test is shown in \xNN throughout, its readable bytes too: 'A'
    // followed by a zero byte gives \x41\x00.
    if (DecodeUtf8(field, badOffset) && field.find('\0') == std::string_view::npos) {
        return std::string(field);
    }
    std::string text;
    for (char byte : field) text += "\\x" + Hex(static_cast<uint8_t>(byte));
    return text;
}

// The TAB-terminated fields, each quoted; bytes after the last TAB are shown after a "+".
std::string ShowFields(std::string_view data, int32_t command) {
    std::string text;
    size_t index = 0;
    // With <TAB> for the field end, A<TAB>B<TAB>C gives "A" "B" +"C". Data that ends in a TAB
    // leaves nothing over, so no empty field is added after it.
    while (!data.empty()) {
        const size_t tab = data.find(kFieldEnd);
        const std::string_view field = data.substr(0, tab);
        if (!text.empty()) text += ' ';
        if (tab == std::string_view::npos) text += '+';
        // Only the second field of a barcode command holds the symbol's value; the index counts
        // from 0.
        const bool barcodeValue = command == kBarcodeCommand && index == 1;
        text += '"' + (barcodeValue ? ShowBarcodeValue(field) : ShowPrinterText(field)) + '"';
        if (tab == std::string_view::npos) break;
        data.remove_prefix(tab + 1);
        ++index;
    }
    return text;
}

class TracingPort final : public line::PrinterLine {
public:
    TracingPort(std::unique_ptr<line::PrinterLine> port, FrameTrace& trace)
        : port_(std::move(port)), trace_(trace) {}

    bool ReadByte(uint8_t& byte) override {
        const bool read = port_->ReadByte(byte);
        // A read that brings no byte leaves no mark in the trace.
        if (read) trace_.Received(byte);
        return read;
    }

    std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) override {
        // The write comes first, so that the trace can say whether it failed; the stamp of the
        // request is therefore the time when the write returned. On a failure all the bytes are
        // still listed, as it is not known here how many went out.
        std::optional<SystemFailure> refused = port_->WriteAll(bytes);
        trace_.Sent(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    !refused);
        return refused;
    }

    bool IsBroken() override { return port_->IsBroken(); }

private:
    std::unique_ptr<line::PrinterLine> port_;
    FrameTrace& trace_;
};

}  // namespace

// Stamps count from this moment, not from the clock's own zero.
FrameTrace::FrameTrace(const Words& words, platform::TickClock& clock, LineSink sink)
    : words_(words), clock_(clock), sink_(std::move(sink)), start_(clock.NowMs()) {}

// `at` is when the event began, not when it is told: a reply carries the time of its first byte.
// 12345 ms after the start gives "[  12.345] ". A dump of 40 bytes takes two lines, of 32 and 8.
void FrameTrace::Emit(uint64_t at, const std::string& what, std::string_view bytes) {
    const uint64_t elapsed = at - start_;
    std::array<char, 32> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "[%4llu.%03llu] ",
                  static_cast<unsigned long long>(elapsed / 1000),
                  static_cast<unsigned long long>(elapsed % 1000));
    sink_(std::string(stamp.data()) + what);
    for (size_t offset = 0; offset < bytes.size(); offset += kHexBytesPerLine) {
        sink_(std::string(kIndent) + HexBytes(bytes.substr(offset, kHexBytesPerLine)));
    }
}

std::string FrameTrace::CommandName(uint16_t command) const {
    return std::string(PrinterCommandName(command, words_));
}

std::string FrameTrace::DescribeRequest(std::string_view frame) const {
    // The size test must come first: the fixed offsets and the subtraction for the data length
    // rely on it. Anything that is not a request gives an empty text, and Sent then shows the bare
    // bytes.
    if (frame.size() < kRequestFraming || static_cast<uint8_t>(frame[0]) != kSoh) return {};
    const std::optional<uint16_t> command = ReadNumber(frame.substr(kCommandOffset));
    if (!command) return {};
    const std::string_view data = frame.substr(kDataOffset, frame.size() - kRequestFraming);
    return ": SEQ " + std::to_string(static_cast<uint8_t>(frame[kSequenceOffset])) + ", CMD " +
           std::to_string(*command) + " (" + CommandName(*command) + "), " +
           (data.empty() ? std::string(words_.traceNoData)
                         : Fill(words_.traceFields, {ShowFields(data, *command)}));
}

void FrameTrace::Sent(std::string_view frame, bool whole) {
    // What came in before this write belongs above it, and a reply cut short must not swallow the
    // bytes of the next one.
    Flush();
    // Compared before lastRequest_ is overwritten. The whole frame has to match, sequence number
    // included. A request whose write failed is kept as well, so its repetition counts as resent.
    const bool resent = frame == lastRequest_;
    lastRequest_ = std::string(frame);
    std::string what(resent ? words_.traceResent : words_.traceSent);
    what += DescribeRequest(frame);
    if (!whole) what += "; " + std::string(words_.traceWriteFailed);
    Emit(clock_.NowMs(), what, frame);
}

void FrameTrace::Received(uint8_t byte) {
    const uint64_t now = clock_.NowMs();
    switch (receiving_) {
        case Receiving::kOutsideFrame:
            if (byte == kSoh) {
                // Stray bytes came before this frame, so their line is written first.
                FlushNoise();
                frame_.assign(1, static_cast<char>(byte));
                frameAt_ = now;
                receiving_ = Receiving::kHeader;
            } else if (byte == kNak || byte == kSyn) {
                FlushNoise();
                Emit(now,
                     std::string(words_.traceReceived) + ": " +
                         std::string(byte == kNak ? words_.traceNak : words_.traceSyn),
                     std::string(1, static_cast<char>(byte)));
            } else {
                // Stray bytes are gathered into one line, which carries the time of the first.
                if (noise_.empty()) noiseAt_ = now;
                noise_.push_back(static_cast<char>(byte));
            }
            return;
        case Receiving::kHeader: {
            frame_.push_back(static_cast<char>(byte));
            // Waits until the length field is complete, as the size of the frame is not known
            // before.
            if (frame_.size() < kLengthOffset + kNumberBytes) return;
            const std::optional<uint16_t> length = ReadNumber(frame_.substr(kLengthOffset));
            // FinishReply counts its offsets back from the end and relies on these limits. After a
            // bad length the state is outside a frame again, so what follows is told as stray
            // bytes until a new start byte comes.
            if (!length || *length < kMinReplyLength || *length > kMaxReplyLength) {
                Emit(frameAt_,
                     std::string(words_.traceReceived) + ": " +
                         Fill(words_.traceBrokenFrame, {words_.traceBadLength}),
                     frame_);
                Reset();
                return;
            }
            // Counts the whole frame from its start byte. The body state tests for equality, so
            // this must be more than the header bytes already held.
            expected_ = *length - kLengthBias;
            receiving_ = Receiving::kBody;
            return;
        }
        case Receiving::kBody:
            frame_.push_back(static_cast<char>(byte));
            if (frame_.size() == expected_) FinishReply();
            return;
    }
}

void FrameTrace::FinishReply() {
    const std::string_view frame(frame_);
    // Positions are counted back from the end: kEtx last, before it the checksum, kEnq, the status
    // bytes and kEot. With numbers of four bytes, a frame of 30 has kEtx at 29, the checksum at 25
    // to 28 and kEnq at 24.
    const size_t enq = expected_ - 1 - kNumberBytes - 1;
    const size_t eot = enq - kStatusBytes - 1;
    std::string what = std::string(words_.traceReceived) + ": ";
    const std::optional<uint16_t> checksum = ReadNumber(frame.substr(enq + 1));
    const std::optional<uint16_t> command = ReadNumber(frame.substr(kCommandOffset));
    const auto sequence = static_cast<uint8_t>(frame[kSequenceOffset]);
    // The marks are tested before the checksum, which is read from a place that only they confirm.
    if (static_cast<uint8_t>(frame.back()) != kEtx || static_cast<uint8_t>(frame[enq]) != kEnq ||
        static_cast<uint8_t>(frame[eot]) != kEot) {
        what += Fill(words_.traceBrokenFrame, {words_.traceBadFraming});
    } else if (!checksum || *checksum != FrameChecksum(frame.substr(kLengthOffset, enq))) {
        what += Fill(words_.traceBrokenFrame, {words_.traceBadChecksum});
    } else {
        const std::string_view data = frame.substr(kDataOffset, eot - kDataOffset);
        // A reply belongs to the last request when sequence and command agree, compared in wire
        // form so that an unreadable number needs no special case. A late answer to an earlier
        // request is told without its fields. The size test covers a last request that is empty or
        // too short.
        const bool ours = lastRequest_.size() >= kDataOffset &&
                          static_cast<uint8_t>(lastRequest_[kSequenceOffset]) == sequence &&
                          frame.substr(kCommandOffset, kNumberBytes) ==
                              std::string_view(lastRequest_).substr(kCommandOffset, kNumberBytes);
        const std::string commandText = command ? std::to_string(*command) : "?";
        if (!ours) {
            what += Fill(words_.traceOtherExchange, {std::to_string(sequence), commandText});
        } else {
            what += "SEQ " + std::to_string(sequence) + ", CMD " + commandText + " (" +
                    (command ? CommandName(*command) : std::string(words_.commandUnknown)) + ")";
            // The first field is the result and appears again among the fields. Without a TAB
            // there is no result, and the data shows only as a rest after "+".
            const size_t tab = data.find(kFieldEnd);
            if (tab != std::string_view::npos) {
                what += ", " + Fill(words_.traceResult, {ShowPrinterText(data.substr(0, tab))});
            }
            what += ", " + (data.empty() ? std::string(words_.traceNoData)
                                         : Fill(words_.traceFields, {ShowFields(data, 0)}));
            what +=
                ", " + Fill(words_.traceStatus, {HexBytes(frame.substr(eot + 1, kStatusBytes))});
        }
    }
    // `frame` is a view of frame_, so Reset may only follow once the line is written.
    Emit(frameAt_, what, frame);
    Reset();
}

// lastRequest_ stays, since later replies and resends are still compared with it.
void FrameTrace::Reset() {
    frame_.clear();
    expected_ = 0;
    receiving_ = Receiving::kOutsideFrame;
}

void FrameTrace::FlushNoise() {
    if (noise_.empty()) return;
    Emit(noiseAt_,
         std::string(words_.traceReceived) + ": " +
             Fill(words_.traceOutsideFrame, {std::to_string(noise_.size())}),
         noise_);
    noise_.clear();
}

void FrameTrace::Flush() {
    FlushNoise();
    // At most one of the two parts has something to tell: stray bytes gather only outside a frame
    // and are written out when one begins. A second call in a row writes nothing.
    if (receiving_ != Receiving::kOutsideFrame) {
        Emit(frameAt_,
             std::string(words_.traceReceived) + ": " +
                 Fill(words_.traceIncompleteFrame, {std::to_string(frame_.size())}),
             frame_);
        Reset();
    }
}

// Does not flush: a reply being gathered goes on, and its line may follow the note with an earlier
// stamp.
void FrameTrace::Note(const std::string& what, std::string_view bytes) {
    Emit(clock_.NowMs(), what, bytes);
}

// The returned line owns `port` but only refers to `trace`, which must outlive it.
std::unique_ptr<line::PrinterLine> TracedLine(std::unique_ptr<line::PrinterLine> port,
                                              FrameTrace& trace) {
    return std::make_unique<TracingPort>(std::move(port), trace);
}

}  // namespace quorin::hostcli

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host_words.h"
#include "line/printer_line.h"
#include "platform/system_clock.h"

namespace quorin::hostcli {

// Turns the bytes of a printer line into lines a technician reads: each frame with the time
// since the trace began, its bytes in hex and what they mean; re-sends, NAK, SYN, broken frames
// and bytes outside any frame are named as such.
class FrameTrace {
public:
    using LineSink = std::function<void(std::string_view line)>;

    FrameTrace(const Words& words, platform::TickClock& clock, LineSink sink);

    // A request frame as the host wrote it; `whole` is false when the write fell short.
    void Sent(std::string_view frame, bool whole);
    // One byte from the printer, in the order the host read it.
    void Received(uint8_t byte);
    // Reports bytes still pending (noise, a frame cut off); called at the end of a trace.
    void Flush();
    // A line of the caller's own at the trace's time (what the journal saw besides frames), with
    // `bytes` in hex under it like a frame's.
    void Note(const std::string& what, std::string_view bytes = {});

private:
    enum class Receiving { kOutsideFrame, kHeader, kBody };

    void Emit(uint64_t at, const std::string& what, std::string_view bytes);
    void FlushNoise();
    void FinishReply();
    void Reset();
    std::string DescribeRequest(std::string_view frame) const;
    std::string CommandName(uint16_t command) const;

    const Words& words_;
    platform::TickClock& clock_;
    LineSink sink_;
    uint64_t start_;
    std::string lastRequest_;
    Receiving receiving_ = Receiving::kOutsideFrame;
    std::string noise_;
    uint64_t noiseAt_ = 0;
    std::string frame_;
    uint64_t frameAt_ = 0;
    size_t expected_ = 0;
};

// A serial port whose every write and every byte read also go to a trace.
std::unique_ptr<line::PrinterLine> TracedLine(std::unique_ptr<line::PrinterLine> port,
                                              FrameTrace& trace);

}  // namespace quorin::hostcli

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line/line_opener.h"
#include "link/frame_format.h"

namespace quorin {

// The accepted reply to one request frame.
struct ReplyFrame {
    std::string data;    // reply DATA, 0..480 bytes as received
    std::string status;  // the eight STATUS bytes
};

// The open line, its speed and the frame sequence number of one printer connection. A link
// exists only with its line open; destroying it closes the line.
class PrinterLink {
public:
    // Opens `comPort` at `baudRate` and seeds the sequence number from the tick clock.
    PrinterLink(line::LinkServices& services, std::u16string_view comPort, uint32_t baudRate);

    // A link over a line opened elsewhere (a traced or a canned one), starting at `sequence`.
    PrinterLink(std::unique_ptr<line::PrinterLine> line, platform::TickClock& clock,
                uint32_t baudRate, int32_t sequence);

    PrinterLink(const PrinterLink&) = delete;
    PrinterLink& operator=(const PrinterLink&) = delete;

    line::PrinterLine& line() { return *line_; }
    platform::TickClock& clock() { return *clock_; }
    // What the port was opened at; frames take their time on it.
    uint32_t baudRate() const { return baudRate_; }
    // The number the next request frame carries.
    int32_t sequence() const { return sequence_; }

    // Hands out the next request frame's number and moves on, from the last back to the first.
    int32_t TakeSequence();

private:
    std::unique_ptr<line::PrinterLine> line_;
    platform::TickClock* clock_;
    uint32_t baudRate_;
    int32_t sequence_;
};

// Sends one command frame and returns the matching reply, re-sending on NAK, silence or a bad
// frame up to three sends in all. The waits of each send count from the moment its last byte has
// left at the line's speed, and no copy is sent while an earlier one can still be on the wire.
// Raises messages::kFrameTooLarge for more than 496 data bytes, before anything is sent or the
// sequence number moves.
ReplyFrame ExchangeFrame(PrinterLink& link, int32_t command, std::string_view data);

// One send and one listen, with no re-send and a quiet period of the caller's choosing: for
// looking for a printer, where every silent port and speed would otherwise cost the whole
// schedule of ExchangeFrame. Nothing when no matching reply came.
std::optional<ReplyFrame> ProbeFrame(PrinterLink& link, int32_t command, std::string_view data,
                                     uint64_t quietPeriodMs);

// Sum of the bytes modulo 65536.
uint16_t FrameChecksum(std::string_view bytes);

}  // namespace quorin

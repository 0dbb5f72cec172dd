#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "core/fault_script.h"
#include "core/frame_responder.h"
#include "core/line_pace.h"
#include "core/virtual_printer.h"
#include "exchange_log.h"
#include "line_writer.h"
#include "pseudo_terminal.h"
#include "receipt_image.h"
#include "stop_signals.h"
#include "text_receipt.h"

namespace vprinter {

struct SessionSettings {
    std::string png_path;  // empty: no preview
    bool exit_after_cut = false;
    unsigned pace_baud = 0;  // the driver's bytes arrive no faster than this line carries them
};

// Serves one pseudo-terminal: collects request frames, lets the fault script bend the answer,
// runs the command on the printer, records what was printed and writes the reply.
class PrinterSession {
public:
    PrinterSession(PseudoTerminal& line, VirtualPrinter& printer, FaultScript& script,
                   LineWriter& writer, ExchangeLog& log, TextReceipt& text, ReceiptImage& image,
                   SessionSettings settings);

    // Returns when a stop signal arrives or, with exit_after_cut, once a cut was answered and
    // the client has closed the port.
    void Run();
    void WritePreview();

private:
    // Moments on the paced line, counted from the start of the session.
    std::uint64_t PaceTicks(StopSignals::Clock::time_point at) const;
    StopSignals::Clock::time_point PaceTime(std::uint64_t ticks) const;
    void ReadAvailable();
    // Reads what the terminal holds, stamped with the moment it was read; read()'s result.
    ssize_t ReadIntoIncoming();
    void TakeIncoming();
    void WaitForArrival(StopSignals::Clock::time_point arrival);
    void HandleFrame(const RequestFrame& request);
    // True when the client's line speed differs from the printer's: then the bytes are garbage.
    bool HeardAtWrongSpeed();
    void LogSkipped();
    // Puts the answer on the line; false when it could not be sent whole.
    bool Deliver(const Answer& answer);
    void Record(const PaperEvent& event);
    void WaitForClientToClose();

    PseudoTerminal& line_;
    FaultScript& script_;
    LineWriter& writer_;
    ExchangeLog& log_;
    TextReceipt& text_;
    ReceiptImage& image_;
    SessionSettings settings_;
    FrameResponder responder_;

    RequestReader reader_;
    const StopSignals::Clock::time_point started_ = StopSignals::Clock::now();
    // The driver's bytes as the line delivers them: the first no sooner than the driver wrote
    // it, one after another at the line's speed.
    LinePace pace_;
    // Bytes read from the terminal and not yet taken by the reader, with when they were read.
    std::deque<std::pair<unsigned char, StopSignals::Clock::time_point>> incoming_;
    // The frame being read was written while an earlier one was still arriving.
    bool frame_sent_over_earlier_ = false;
    StopSignals::Clock::time_point frame_gap_deadline_ = StopSignals::Clock::time_point::max();
    bool finished_ = false;
};

}  // namespace vprinter

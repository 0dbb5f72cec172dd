#pragma once

#include <sys/types.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "exchange_log.h"
#include "fault_script.h"
#include "line_pace.h"
#include "line_writer.h"
#include "pseudo_terminal.h"
#include "receipt_image.h"
#include "stop_signals.h"
#include "text_receipt.h"
#include "virtual_printer.h"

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
    struct Executed {
        std::string request_wire;
        CommandOutcome outcome;
        std::string reply_frame;
    };

    void ReadAvailable();
    // Reads what the terminal holds, stamped with the moment it was read; read()'s result.
    ssize_t ReadIntoIncoming();
    void TakeIncoming();
    void WaitForArrival(StopSignals::Clock::time_point arrival);
    void HandleFrame(const RequestFrame& request);
    // True when the client's line speed differs from the printer's: then the bytes are garbage.
    bool HeardAtWrongSpeed();
    void LogSkipped();
    std::string SpoilReply(const ReplyFrame& reply, const FaultPlan& plan) const;
    std::string LateDuplicate(const RequestFrame& request, const CommandOutcome& outcome) const;
    bool Deliver(const FaultPlan& plan, const std::string& late, const std::string& frame);
    void Record(const PaperEvent& event);
    void WaitForClientToClose();

    PseudoTerminal& line_;
    VirtualPrinter& printer_;
    FaultScript& script_;
    LineWriter& writer_;
    ExchangeLog& log_;
    TextReceipt& text_;
    ReceiptImage& image_;
    SessionSettings settings_;

    RequestReader reader_;
    ArrivalPace pace_;
    // Bytes read from the terminal and not yet taken by the reader, with when they were read.
    std::deque<std::pair<unsigned char, StopSignals::Clock::time_point>> incoming_;
    // The frame being read was written while an earlier one was still arriving.
    bool frame_sent_over_earlier_ = false;
    StopSignals::Clock::time_point frame_gap_deadline_ = StopSignals::Clock::time_point::max();
    std::optional<Executed> last_;
    // The reply of the exchange before the last one, for late duplicates.
    std::string earlier_reply_;
    bool finished_ = false;
};

}  // namespace vprinter

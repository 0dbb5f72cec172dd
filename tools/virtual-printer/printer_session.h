#pragma once

#include <optional>
#include <string>

#include "exchange_log.h"
#include "fault_script.h"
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
};

// Serves one pseudo-terminal: collects request frames, lets the fault script bend the answer,
// runs the command on the printer, records what was printed and writes the reply.
class PrinterSession {
public:
    PrinterSession(PseudoTerminal& line, VirtualPrinter& printer, FaultScript& script,
                   LineWriter& writer, ExchangeLog& log, TextReceipt& text, ReceiptImage& image,
                   SessionSettings settings);

    // Returns when a stop signal arrives or, with exit_after_cut, once a cut was answered.
    void Run();
    void WritePreview();

private:
    struct Executed {
        std::string request_wire;
        CommandOutcome outcome;
        std::string reply_frame;
    };

    void ReadAvailable();
    void HandleFrame(const RequestFrame& request);
    // True when the client's line speed differs from the printer's: then the bytes are garbage.
    bool HeardAtWrongSpeed(const std::string& bytes);
    void LogSkipped();
    std::string SpoilReply(const ReplyFrame& reply, const FaultPlan& plan) const;
    std::string LateDuplicate(const RequestFrame& request, const CommandOutcome& outcome) const;
    bool Deliver(const FaultPlan& plan, const std::string& late, const std::string& frame);
    void Record(const PaperEvent& event);
    void WaitForClientToRead();

    PseudoTerminal& line_;
    VirtualPrinter& printer_;
    FaultScript& script_;
    LineWriter& writer_;
    ExchangeLog& log_;
    TextReceipt& text_;
    ReceiptImage& image_;
    SessionSettings settings_;

    RequestReader reader_;
    StopSignals::Clock::time_point frame_gap_deadline_ = StopSignals::Clock::time_point::max();
    std::optional<Executed> last_;
    // The reply of the exchange before the last one, for late duplicates.
    std::string earlier_reply_;
    bool finished_ = false;
};

}  // namespace vprinter

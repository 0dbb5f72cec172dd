/*
 * Runs the virtual printer from the command line. Serve loads the fault script, opens the outputs,
 * creates the terminal and joins them all in a session. The terminal's path is announced only
 * after that, so whoever reads it finds the printer set up. When Run returns, the preview is
 * written and the ready file removed. Exceptions end up in main, which turns them into an exit
 * code and a message.
 */
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "core/byte_display.h"
#include "core/fault_script.h"
#include "core/virtual_printer.h"
#include "exchange_log.h"
#include "line_writer.h"
#include "options.h"
#include "printer_session.h"
#include "pseudo_terminal.h"
#include "receipt_image.h"
#include "stop_signals.h"
#include "text_receipt.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

// Written whole under a temporary name, so a script polling for it never reads half a path.
void WriteReadyFile(const std::string& path, const std::string& slave_path) {
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << slave_path << '\n';
        // Flushed by hand because the destructor would hide a write error, and an incomplete file
        // would then be renamed into place.
        if (!file.flush()) {
            throw std::runtime_error("cannot write the ready file " + path);
        }
    }
    // The file is closed by now, and the rename replaces an older ready file in one step.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write the ready file " + path);
    }
}

int Serve(const vprinter::Options& options) {
    using namespace vprinter;
    StopSignals::Install();

    FaultScript script;
    if (!options.script_path.empty()) {
        script = FaultScript::Load(options.script_path);
    }
    ExchangeLog log;
    if (!options.log_path.empty()) {
        log.Open(options.log_path);
    }
    TextReceipt text(options.printer.columns);
    if (!options.output_path.empty()) {
        text.Open(options.output_path);
    }
    ReceiptImage image(options.printer.columns);
    VirtualPrinter printer(options.printer);

    PseudoTerminal line;
    // Declared after the terminal and so destroyed before it: the link goes first, then what it
    // points to.
    PortLink link;
    if (!options.link_path.empty()) {
        link.Create(options.link_path, line.SlavePath());
    }
    LineWriter writer(line.Master(), options.pace_baud);
    PrinterSession session(
        line, printer, script, writer, log, text, image,
        SessionSettings{options.png_path, options.exit_after_cut, options.pace_baud});

    log.Line("ready on " + line.SlavePath() + ", columns " +
             std::to_string(options.printer.columns) + ", model " +
             ShowBytes(options.printer.model) + ", status " + ShowStatus(options.printer.status) +
             ", " + std::to_string(script.Rules().size()) + " script rule(s)");
    if (!options.ready_file.empty()) {
        WriteReadyFile(options.ready_file, line.SlavePath());
    }
    std::printf("%s\n", line.SlavePath().c_str());
    // Output to a pipe is buffered, so without the flush a waiting parent would not see the path
    // while Run is busy.
    std::fflush(stdout);

    session.Run();

    log.Line(StopSignals::Requested() ? "stopped by a signal" : "stopped after the cut");
    session.WritePreview();
    if (!options.ready_file.empty()) {
        std::remove(options.ready_file.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto options =
            vprinter::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(vprinter::kUsage, stdout);
            return 0;
        }
        const int code = Serve(options);
        // Called once Serve has returned, when its receipt image and session are already
        // destroyed.
        vprinter::ReleaseDrawingCaches();
        return code;
    } catch (const vprinter::UsageError& error) {
        // Usage errors have a handler of their own so that the usage text follows the message and
        // the exit code differs from other failures.
        std::fprintf(stderr, "quorin-virtual-printer: %s\n%s", error.what(), vprinter::kUsage);
        return kExitUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorin-virtual-printer: %s\n", error.what());
        return kExitFailure;
    }
}

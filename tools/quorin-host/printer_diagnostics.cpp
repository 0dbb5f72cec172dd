/*
 * Runs the scan, status, device test and print commands over the driver's own link instead of
 * through the add-in. Settings are checked first, then a port is opened through
 * DiagnosticLinkServices, which can wrap the line in a FrameTrace, and the result is told with Say
 * or ReportFailure. The trace must be flushed before anything else is printed, so that its pending
 * lines come ahead of the result or the complaint. The scan differs: it takes no driver settings,
 * is not traced and works on its ports in parallel threads.
 */
#include "printer_diagnostics.h"

#include <cstdio>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "busy_port.h"
#include "common/driver_error.h"
#include "document/document_compiler.h"
#include "driver_hint.h"
#include "frame_trace.h"
#include "host_main.h"
#include "host_system.h"
#include "host_text.h"
#include "link/command_reply.h"
#include "link/frame_format.h"
#include "link/print_job_runner.h"
#include "link/printer_commands.h"
#include "link/printer_connection.h"
#include "settings/driver_settings.h"
#include "settings/setting_validation.h"

namespace quorin::hostcli {

namespace {

// A probe waits this long after its frame has had time to cross the line: a printer answers a
// status query at once, so a longer wait only makes a scan of silent ports slow.
constexpr uint64_t kProbeAnswerMs = 80;
constexpr uint64_t kBitsPerByte = 10;  // start bit, eight data bits, stop bit

// The ports the driver's link opens: COMn as the driver does, device paths on Linux, each
// optionally traced.
class DiagnosticLinkServices final : public line::LinkServices {
public:
    // The trace is borrowed and may be null, which means no tracing. Callers declare it before the
    // services and the link, so it is destroyed after both.
    explicit DiagnosticLinkServices(FrameTrace* trace = nullptr) : trace_(trace) {}

    std::unique_ptr<line::PrinterLine> OpenLine(std::u16string_view comPort,
                                                uint32_t baudRate) override {
        auto port = OpenNamedPort(EncodeUtf8(comPort), baudRate);
        return trace_ != nullptr ? TracedLine(std::move(port), *trace_) : std::move(port);
    }
    // The same clock is given to FrameTrace, so the link's waits and the times in the trace share
    // one time base.
    platform::TickClock& Clock() override { return line::SystemLinkServices().Clock(); }

private:
    FrameTrace* trace_;
};

// Text that is not valid UTF-8 becomes a single U+FFFD as a whole, so the caller goes on with a
// value that can be shown instead of handling an error.
std::u16string Wide(const std::string& text) {
    size_t badOffset = 0;
    return DecodeUtf8(text, badOffset).value_or(u"\uFFFD");
}

// Nobody when the refusal is not that of a busy port.
std::vector<PortHolder> BusyPortHolders(const SystemFailure& failure) {
    // The operation is tested first because ClassifyPortFailure reads the code as that of a failed
    // open; a code from another operation must not reach it.
    if (failure.operation != SystemOperation::OpenPort ||
        ClassifyPortFailure(failure.code) != PortTrouble::kBusy) {
        return {};
    }
    return PortHolders(EncodeUtf8(failure.port));
}

// A refused setting is explained by what the setting takes; any other failure by DriverHint.
void ReportFailure(const Words& words, const HostRequest& request, std::string_view step,
                   const DriverError& error, const std::string& settingHint = {}) {
    Complain(Fill(words.methodFailed,
                  {step, std::to_string(error.code()), EncodeUtf8(error.message())}));
    ComplainHint(settingHint.empty() ? DriverHint(step, error.message(), LineOfRun(request), words)
                                     : settingHint,
                 words);
    if (error.systemFailure()) ComplainOfPortHolders(*error.systemFailure(), words);
}

// The settings as the driver would hold them after SetParameter; on Linux a device path may stand
// for the port, which the driver's own settings cannot name. Reports a refused value.
std::optional<DriverSettings> SettingsFrom(const HostRequest& request, const Words& words) {
    // Settings are applied in the order given, and the first refused value ends the run before a
    // port is opened. A ComPort value that starts with '/' skips ApplySetting and is stored as it
    // is.
    DriverSettings settings;
    for (const SettingArgument& setting : request.settings) {
        const std::u16string value = Wide(setting.value);
        if (setting.name == u"ComPort" && !setting.value.empty() && setting.value[0] == '/') {
            settings.ComPort = value;
            continue;
        }
        try {
            ApplySetting(settings, setting.name, value);
        } catch (const DriverError& error) {
            ReportFailure(words, request,
                          "SetParameter " + EncodeUtf8(setting.name) + "=" + setting.value, error,
                          SettingHint(setting.name, words));
            return std::nullopt;
        }
    }
    return settings;
}

std::string HexByte(uint8_t byte) {
    char text[5];
    std::snprintf(text, sizeof(text), "0x%02X", byte);
    return text;
}

// Gives "12 0A" for the bytes 0x12 and 0x0A: substr(2) drops the "0x" of HexByte. The cast matters
// because char may be signed.
std::string HexBytes(std::string_view bytes) {
    std::string text;
    for (char byte : bytes) {
        if (!text.empty()) text += ' ';
        text += HexByte(static_cast<uint8_t>(byte)).substr(2);
    }
    return text;
}

// Lines of a trace go to standard output as they happen.
FrameTrace::LineSink TraceToOutput() {
    return [](std::string_view line) { Say(line); };
}

// --- scan ---

// On Linux the driver's COMn is /dev/ttyS(n-1); the scan names that setting beside the device.
std::string PortLabel(const std::string& port) {
    constexpr std::string_view kSerialPrefix = "/dev/ttyS";
    // rfind with position 0 can match at the start alone, so this is a prefix test. The bare
    // prefix without digits is returned unchanged.
    if (port.rfind(kSerialPrefix, 0) != 0 || port.size() == kSerialPrefix.size()) return port;
    uint64_t number = 0;
    for (size_t i = kSerialPrefix.size(); i < port.size(); ++i) {
        // The bound is checked before each multiplication, so a long row of digits returns the
        // plain name long before number can overflow. "/dev/ttyS0" becomes "/dev/ttyS0 (COM1)".
        if (port[i] < '0' || port[i] > '9' || number > 1000000) return port;
        number = number * 10 + static_cast<uint64_t>(port[i] - '0');
    }
    return port + " (COM" + std::to_string(number + 1) + ")";
}

// Adds the time of one byte on the line, rounded up to whole milliseconds. At 9600 baud that is
// (10000 + 9599) / 9600 = 2, so 82 ms in total; at 2400 it is 5, so 85 ms. The speed must not be
// zero.
uint64_t ProbeQuietPeriod(uint32_t baudRate) {
    // The link starts the wait once the request has left the port; the first byte of the answer
    // must come back within it.
    return kProbeAnswerMs + (kBitsPerByte * 1000 + baudRate - 1) / baudRate;
}

// The outcome for one port: a finished line to print, and whether the port counts as a printer in
// the summary and the exit status.
struct PortFinding {
    std::string line;
    bool found = false;
};

// Tries the speeds in the order given and stops at the first one that is answered. An absent, busy
// or otherwise unusable port ends the search at once, since another speed would not change that.
PortFinding ScanPort(const std::string& port, const std::vector<uint32_t>& speeds,
                     const Words& words) {
    const std::string label = PortLabel(port);
    DiagnosticLinkServices services;
    for (uint32_t speed : speeds) {
        // Declared inside the loop so that the link is destroyed, and its port released, before
        // the next speed opens the same port again. It stands outside the try because the link is
        // used after it.
        std::optional<PrinterLink> opened;
        try {
            opened.emplace(services, Wide(port), speed);
        } catch (const DriverError& error) {
            const std::optional<SystemFailure>& failure = error.systemFailure();
            // A speed the port cannot take says nothing about the others.
            if (failure && failure->operation == SystemOperation::SetUpPort) continue;
            const std::string reason = EncodeUtf8(error.message());
            // Only a local port's refusal says absent or busy; a serial server's is shown as it is.
            const PortTrouble trouble = failure && failure->operation == SystemOperation::OpenPort
                                            ? ClassifyPortFailure(failure->code)
                                            : PortTrouble::kOther;
            if (trouble == PortTrouble::kAbsent) return {Fill(words.scanAbsent, {label}), false};
            if (trouble == PortTrouble::kBusy) {
                const std::vector<PortHolder> holders = BusyPortHolders(*failure);
                if (holders.empty()) return {Fill(words.scanBusy, {label, reason}), false};
                return {Fill(words.scanBusyHeldBy, {label, NameHolders(holders, words), reason}),
                        false};
            }
            return {Fill(words.scanUnusable, {label, reason}), false};
        }
        PrinterLink& link = *opened;
        const std::string speedText = std::to_string(speed);
        try {
            // Silence moves on to the next speed, while an exception means the line itself failed
            // and ends the scan of this port.
            if (!ProbeFrame(link, kStatusCommand, {}, ProbeQuietPeriod(speed))) continue;
        } catch (const DriverError& error) {
            return {Fill(words.scanUnusable, {label, EncodeUtf8(error.message())}), false};
        }
        try {
            // Something has answered the status query by now, so a failure while reading the model
            // or the columns still counts as found; just the text of the line differs.
            const std::u16string model = ReadModelName(link);
            const int32_t columns = ReadPrintColumns(link);
            return {Fill(words.scanFound,
                         {label, speedText, EncodeUtf8(model), std::to_string(columns)}),
                    true};
        } catch (const DriverError& error) {
            return {Fill(words.scanFoundButFailed, {label, speedText, EncodeUtf8(error.message())}),
                    true};
        }
    }
    // Reached when no speed was answered, which includes speeds skipped because the port could not
    // be set to them.
    return {Fill(words.scanSilent, {label}), false};
}

// Cuts to tenths without rounding: 12345 ms gives "12.3" and 1999 ms gives "1.9".
std::string SecondsText(uint64_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%llu.%01llu",
                  static_cast<unsigned long long>(milliseconds / 1000),
                  static_cast<unsigned long long>(milliseconds % 1000 / 100));
    return text;
}

// --- status ---

struct StatusBitWords {
    size_t byte;
    uint8_t mask;
    std::string_view Words::*text;
};

// What the bits the driver checks mean to the person at the till; any other checked bit is one
// of those the driver calls "printing not possible".
constexpr StatusBitWords kStatusBitWords[] = {
    {2, 0x08, &Words::fiscalReceiptOpen},
    {2, 0x20, &Words::serviceReceiptOpen},
};

// Bit numbers start at 0 for the lowest. Byte 2, bit 3 gives the mask 0x08 and finds
// fiscalReceiptOpen; byte 2, bit 4 matches no entry and gets the general text with both numbers.
// Masks are compared for equality, so a table entry must have exactly one bit set.
std::string DescribeBlockingBit(const Words& words, size_t byte, int bit) {
    for (const StatusBitWords& entry : kStatusBitWords) {
        if (entry.byte == byte && entry.mask == (1U << bit)) return std::string(words.*entry.text);
    }
    return Fill(words.cannotPrint, {std::to_string(byte), std::to_string(bit)});
}

}  // namespace

void ComplainOfPortHolders(const SystemFailure& failure, const Words& words) {
    const std::vector<PortHolder> holders = BusyPortHolders(failure);
    if (holders.empty()) return;
    Complain(Fill(words.portHeldBy, {EncodeUtf8(failure.port), NameHolders(holders, words)}));
}

// The threads print nothing. Their lines are kept and shown after the last join, in the order of
// the port list, whichever port finishes first.
int ScanForPrinters(const HostRequest& request, const Words& words) {
    platform::TickClock& clock = line::SystemLinkServices().Clock();
    const uint64_t start = clock.NowMs();
    const std::vector<std::string> ports =
        request.scanPorts.empty() ? SystemSerialPorts() : request.scanPorts;
    if (ports.empty()) {
        Say(words.scanNoPorts);
        return kExitNotReady;
    }
    std::string speedList;
    for (uint32_t speed : request.scanSpeeds) {
        if (!speedList.empty()) speedList += ", ";
        speedList += std::to_string(speed);
    }
    Say(Fill(words.scanStart, {std::to_string(ports.size()), speedList}));

    // Ports are independent lines, so they are tried side by side: a scan takes as long as the
    // slowest port, not as long as all of them.
    std::vector<PortFinding> findings(ports.size());
    std::vector<std::thread> workers;
    workers.reserve(ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        // Each thread writes just its own element of findings, which has its full size before the
        // first thread starts, so no lock is needed. The index is captured by value because the
        // loop goes on changing it.
        workers.emplace_back([&, i] {
            // An exception that leaves a thread's function ends the whole program, so it is turned
            // into a finding for this port.
            try {
                findings[i] = ScanPort(ports[i], request.scanSpeeds, words);
            } catch (const std::exception& error) {
                findings[i] = {Fill(words.scanUnusable, {ports[i], error.what()}), false};
            }
        });
    }
    for (std::thread& worker : workers) worker.join();

    size_t found = 0;
    for (const PortFinding& finding : findings) {
        Say(finding.line);
        if (finding.found) ++found;
    }
    Say(Fill(words.scanSummary, {std::to_string(found), SecondsText(clock.NowMs() - start)}));
    return found > 0 ? kExitSuccess : kExitNotReady;
}

int ShowPrinterStatus(const HostRequest& request, const Words& words) {
    const std::optional<DriverSettings> settings = SettingsFrom(request, words);
    if (!settings) return kExitDriverFailure;
    // Stays empty without the trace option; the services then get a null pointer and open plain
    // lines.
    std::optional<FrameTrace> trace;
    if (request.trace) {
        trace.emplace(words, line::SystemLinkServices().Clock(), TraceToOutput());
    }
    DiagnosticLinkServices services(trace ? &*trace : nullptr);
    std::string status;
    try {
        // The link lives inside the try block, so the port is closed before the bytes are
        // explained or a failure is reported. The status bytes are kept outside it for that
        // reason.
        PrinterLink link(services, settings->ComPort, settings->BaudRate);
        status = ExecuteCommand(link, kStatusCommand, {}).status;
    } catch (const DriverError& error) {
        if (trace) trace->Flush();
        ReportFailure(words, request, "status", error);
        return kExitDriverFailure;
    }
    if (trace) trace->Flush();

    Say(EncodeUtf8(settings->ComPort) + ": " + Fill(words.statusBytes, {HexBytes(status)}));
    // Gathers, per byte, the bits the driver checks. Masks are combined with OR because several
    // blocks may name the same byte. The reply must hold kStatusBytes bytes, as the loops index it
    // that far.
    uint8_t checked[frame::kStatusBytes] = {};
    for (const StatusBlock& block : PrinterStatusBlocks()) {
        checked[block.byte] |= block.mask;
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<uint8_t>(1U << bit);
            if ((block.mask & mask) != 0 &&
                (static_cast<uint8_t>(status[block.byte]) & mask) != 0) {
                Say("- " + DescribeBlockingBit(words, block.byte, bit));
            }
        }
    }
    std::string others;
    for (size_t byte = 0; byte < frame::kStatusBytes; ++byte) {
        // Leaves the set bits that no block checks: with 0x28 received and 0x08 checked, the rest
        // is 0x20, shown for byte 2 as "[2] 0x20". The outer cast is needed because ~ works on int
        // and sets the higher bits.
        const auto rest = static_cast<uint8_t>(static_cast<uint8_t>(status[byte]) & ~checked[byte]);
        if (rest == 0) continue;
        if (!others.empty()) others += ", ";
        others += '[';
        others += std::to_string(byte);
        others += "] ";
        others += HexByte(rest);
    }
    Say(others.empty() ? std::string(words.noOtherBits) : Fill(words.otherBits, {others}));
    // The verdict comes from CheckPrinterStatus, not from the bits listed above, so the exit
    // status follows the driver's own rule.
    try {
        CheckPrinterStatus(status);
    } catch (const DriverError& error) {
        Say(Fill(words.statusBlocked, {EncodeUtf8(error.message())}));
        return kExitNotReady;
    }
    Say(words.statusReady);
    return kExitSuccess;
}

int TraceDeviceTest(const HostRequest& request, const Words& words) {
    std::optional<DriverSettings> settings = SettingsFrom(request, words);
    if (!settings) return kExitDriverFailure;
    FrameTrace trace(words, line::SystemLinkServices().Clock(), TraceToOutput());
    DiagnosticLinkServices services(&trace);
    try {
        CheckCutterFeed(*settings);
        // Copied before the settings are moved into the connection, because the report still needs
        // the port name afterwards.
        const std::u16string port = settings->ComPort;
        PrinterConnection connection(std::move(*settings), services);
        const std::u16string model = ReadModelName(connection.link());
        trace.Flush();
        Say(Fill(words.deviceReport, {EncodeUtf8(port), EncodeUtf8(model),
                                      std::to_string(connection.printerColumns())}));
    } catch (const DriverError& error) {
        trace.Flush();
        ReportFailure(words, request, "DeviceTest", error);
        return kExitDriverFailure;
    }
    return kExitSuccess;
}

int TracePrint(const HostRequest& request, const Words& words, const std::u16string& document) {
    std::optional<DriverSettings> settings = SettingsFrom(request, words);
    if (!settings) return kExitDriverFailure;
    FrameTrace trace(words, line::SystemLinkServices().Clock(), TraceToOutput());
    DiagnosticLinkServices services(&trace);
    // Lives outside both try blocks so that a failure is reported under the step it belongs to,
    // "Open" or "PrintTextDocument". Being declared after the trace and the services, it is
    // destroyed before them.
    std::optional<PrinterConnection> connection;
    try {
        CheckCutterFeed(*settings);
        connection.emplace(std::move(*settings), services);
    } catch (const DriverError& error) {
        trace.Flush();
        ReportFailure(words, request, "Open", error);
        return kExitDriverFailure;
    }
    try {
        // The document can be compiled just after opening, since the width comes from the
        // connection. Compiling the whole document first means that one with an error fails before
        // RunPrintJob starts.
        const PrintJob job = CompileDocument(document, connection->effectiveWidth());
        RunPrintJob(*connection, job);
        trace.Flush();
        Say(Fill(words.printed, {request.documentPath}));
    } catch (const DriverError& error) {
        trace.Flush();
        ReportFailure(words, request, "PrintTextDocument", error);
        return kExitDriverFailure;
    }
    return kExitSuccess;
}

}  // namespace quorin::hostcli

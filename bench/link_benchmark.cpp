// The printer link under load: the CPU time of one ExchangeFrame on the virtual printer and
// clock, and a 40-line receipt printed end to end through the add-in's slots over a
// pseudo-terminal to the virtual printer program, which is a serial line at the driver's speed in
// both directions: it takes the driver's bytes no faster than they would arrive and sends its own
// no faster either; and the same receipt through ser2net in RFC 2217 mode on 127.0.0.1 in front of
// that terminal. The end-to-end figure is set against the wire time of the bytes the receipt puts
// on the line in both directions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "addin/add_in.h"
#include "journal/journal_folder.h"
#include "link/printer_link.h"
#include "support/fake_link_services.h"
#include "support/host_fixture.h"
#include "support/printer_program.h"
#include "support/scratch_journal_files.h"
#include "support/ser2net_server.h"
#include "support/virtual_printer.h"

namespace quorin::bench {
namespace {

constexpr uint32_t kBaudRate = 115200;
constexpr int kBitsPerByte = 10;

// A printer reduced to a table: the reply to every sequence number is built beforehand, so the
// time measured is the driver's own.
class CannedReplyPort final : public line::PrinterLine {
public:
    explicit CannedReplyPort(testing::VirtualPrinter& printer, int32_t command) {
        for (int sequence = 32; sequence <= 255; ++sequence) {
            testing::ReceivedFrame request;
            request.sequence = static_cast<uint8_t>(sequence);
            request.command = command;
            replies_[sequence] = printer.BuildReply(request, "0\t");
        }
    }

    bool ReadByte(uint8_t& byte) override {
        if (next_ == reply_.size()) return false;
        byte = static_cast<uint8_t>(reply_[next_++]);
        return true;
    }
    std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) override {
        reply_ = replies_[bytes[5]];
        next_ = 0;
        return std::nullopt;
    }
    bool IsBroken() override { return false; }

private:
    std::string replies_[256];
    std::string reply_;
    size_t next_ = 0;
};

class StoppedClock final : public platform::TickClock {
public:
    uint64_t NowMs() override { return 1000000; }
};

void BM_ExchangeFrameDriverOnly(benchmark::State& state, int32_t command, size_t dataBytes) {
    testing::VirtualPrinter printer;
    StoppedClock clock;
    PrinterLink link(std::make_unique<CannedReplyPort>(printer, command), clock, kBaudRate,
                     frame::kFirstSequence);
    const std::string data(dataBytes, 'x');
    for (auto _ : state) {
        ReplyFrame reply = ExchangeFrame(link, command, data);
        benchmark::DoNotOptimize(reply);
    }
    state.counters["request_bytes"] = static_cast<double>(dataBytes + 16);
}

BENCHMARK_CAPTURE(BM_ExchangeFrameDriverOnly, status_query, 45, 0);
BENCHMARK_CAPTURE(BM_ExchangeFrameDriverOnly, text_line_59_bytes, 42, 59);
BENCHMARK_CAPTURE(BM_ExchangeFrameDriverOnly, largest_496_bytes, 42, 496);

// One command each way on the virtual line: the time includes the virtual printer's own parsing
// of the request and building of the reply.
void BM_ExchangeFrame(benchmark::State& state, int32_t command, size_t dataBytes) {
    testing::VirtualPrinter printer;
    testing::FakeLinkServices services;
    services.Attach(u"COM7", printer);
    PrinterLink link(services, u"COM7", kBaudRate);
    const std::string data(dataBytes, 'x');
    for (auto _ : state) {
        ReplyFrame reply = ExchangeFrame(link, command, data);
        benchmark::DoNotOptimize(reply);
    }
    state.counters["request_bytes"] = static_cast<double>(dataBytes + 16);
}

BENCHMARK_CAPTURE(BM_ExchangeFrame, status_query, 45, 0);
BENCHMARK_CAPTURE(BM_ExchangeFrame, text_line_59_bytes, 42, 59);
BENCHMARK_CAPTURE(BM_ExchangeFrame, largest_496_bytes, 42, 496);

// Counts what crosses the line in each direction.
class CountingPort final : public line::PrinterLine {
public:
    CountingPort(std::unique_ptr<line::PrinterLine> port, uint64_t& written, uint64_t& read)
        : port_(std::move(port)), written_(written), read_(read) {}

    bool ReadByte(uint8_t& byte) override {
        const bool got = port_->ReadByte(byte);
        if (got) ++read_;
        return got;
    }
    std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) override {
        std::optional<SystemFailure> refused = port_->WriteAll(bytes);
        if (!refused) written_ += bytes.size();
        return refused;
    }
    bool IsBroken() override { return port_->IsBroken(); }

private:
    std::unique_ptr<line::PrinterLine> port_;
    uint64_t& written_;
    uint64_t& read_;
};

// The system's ports and clock, every ComPort standing for one port: the virtual printer's
// terminal, or the serial server in front of it. What crosses the line is counted.
class CountingServices final : public line::LinkServices {
public:
    explicit CountingServices(std::u16string comPort) : comPort_(std::move(comPort)) {}

    std::unique_ptr<line::PrinterLine> OpenLine(std::u16string_view, uint32_t baudRate) override {
        return std::make_unique<CountingPort>(
            line::SystemLinkServices().OpenLine(comPort_, baudRate), written, read);
    }
    platform::TickClock& Clock() override { return line::SystemLinkServices().Clock(); }

    uint64_t written = 0;
    uint64_t read = 0;

private:
    std::u16string comPort_;
};

std::u16string Ascii(const std::string& text) { return {text.begin(), text.end()}; }

// False, and the benchmark skipped saying why, when the printer program did not start.
bool Ready(benchmark::State& state, const testing::PrinterProgram& printer) {
    if (!printer.devicePath().empty()) return true;
    state.SkipWithError(printer.problem().c_str());
    return false;
}

// Forty lines of 48 characters, each one printed line at the printer's 48 columns.
std::u16string FortyLineReceipt() {
    std::u16string document = u"<Document><Positions>";
    for (int line = 1; line <= 40; ++line) {
        std::u16string text = u"Позиция " + std::u16string(1, u'0' + line / 10) +
                              std::u16string(1, u'0' + line % 10) +
                              u" Молоко 3,2% 1 л   1 x 450,00";
        text.resize(48, u' ');
        document += u"<TextString Text=\"" + text + u"\"/>";
    }
    return document + u"</Positions></Document>";
}

tVariant Text(const std::u16string& text) {
    tVariant variant;
    std::memset(&variant, 0, sizeof(variant));
    variant.vt = VTYPE_PWSTR;
    variant.pwstrVal = const_cast<WCHAR_T*>(reinterpret_cast<const WCHAR_T*>(text.data()));
    variant.wstrLen = static_cast<uint32_t>(text.size());
    return variant;
}

bool Call(AddIn& addIn, long method, tVariant* arguments, long count) {
    tVariant result;
    std::memset(&result, 0, sizeof(result));
    return addIn.CallAsFunc(method, &result, arguments, count) && result.vt == VTYPE_BOOL &&
           result.bVal;
}

constexpr long kSetParameter = 4;
constexpr long kOpen = 5;
constexpr long kClose = 6;
constexpr long kPrintTextDocument = 10;

// How the printer is reached: its terminal as a local port, or ser2net in RFC 2217 mode on
// 127.0.0.1 in front of it, the driver setting the far line through the server.
enum class Reach { kPseudoTerminal, kSer2netRfc2217 };

void FortyLineReceipt(benchmark::State& state, Reach reach) {
    const auto baudRate = static_cast<uint32_t>(state.range(0));
    testing::TemporaryFolder folder;
    testing::PrinterProgram printer(QUORIN_VIRTUAL_PRINTER, folder.path(),
                                    {"--pace-baud", std::to_string(baudRate)});
    if (!Ready(state, printer)) return;
    std::optional<testing::Ser2netServer> server;
    std::u16string comPort = Ascii(printer.devicePath());
    if (reach == Reach::kSer2netRfc2217) {
        server.emplace(testing::Ser2netServer::Mode::kRfc2217, printer.devicePath(), 1200,
                       folder.path());
        if (server->port() == 0) {
            state.SkipWithError(server->problem().c_str());
            return;
        }
        comPort = server->ComPort();
    }
    CountingServices services(comPort);
    testing::CountingMemoryManager memory;
    AddIn addIn(&services);
    addIn.setMemManager(&memory);
    const std::u16string feedName = u"FeedLines";
    const std::u16string feedValue = u"7";
    const std::u16string speedName = u"BaudRate";
    const std::string digits = std::to_string(baudRate);
    const std::u16string speedValue(digits.begin(), digits.end());
    tVariant feed[] = {Text(feedName), Text(feedValue)};
    tVariant speed[] = {Text(speedName), Text(speedValue)};
    tVariant device[1];
    std::memset(device, 0, sizeof(device));
    if (!Call(addIn, kSetParameter, feed, 2) || !Call(addIn, kSetParameter, speed, 2) ||
        !Call(addIn, kOpen, device, 1)) {
        state.SkipWithError("Open failed");
        return;
    }
    const std::u16string deviceId(reinterpret_cast<const char16_t*>(device[0].pwstrVal),
                                  device[0].wstrLen);
    const std::u16string receipt = FortyLineReceipt();
    tVariant print[] = {Text(deviceId), Text(receipt)};

    uint64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        services.written = 0;
        services.read = 0;
        const auto start = std::chrono::steady_clock::now();
        if (!Call(addIn, kPrintTextDocument, print, 2)) {
            state.SkipWithError("PrintTextDocument failed");
            return;
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        bytes = services.written + services.read;
        state.SetIterationTime(elapsed);
    }
    const double wireSeconds = static_cast<double>(bytes) * kBitsPerByte / baudRate;
    const double replySeconds = static_cast<double>(services.read) * kBitsPerByte / baudRate;
    const double perReceipt = seconds / static_cast<double>(state.iterations());
    state.counters["bytes_written"] = static_cast<double>(services.written);
    state.counters["bytes_read"] = static_cast<double>(services.read);
    state.counters["wire_ms"] = wireSeconds * 1000;
    state.counters["paced_reply_ms"] = replySeconds * 1000;
    state.counters["to_wire_bound"] = perReceipt / wireSeconds;
    state.counters["to_paced_replies"] = perReceipt / replySeconds;
}

void BM_FortyLineReceiptOverPseudoTerminal(benchmark::State& state) {
    FortyLineReceipt(state, Reach::kPseudoTerminal);
}

void BM_FortyLineReceiptThroughSer2netRfc2217(benchmark::State& state) {
    FortyLineReceipt(state, Reach::kSer2netRfc2217);
}

BENCHMARK(BM_FortyLineReceiptOverPseudoTerminal)
    ->Arg(115200)
    ->Arg(9600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

BENCHMARK(BM_FortyLineReceiptThroughSer2netRfc2217)
    ->Arg(115200)
    ->Arg(9600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// The same receipt on the same paced terminal from two components in turn, one with the journal
// off and one with it on (writing real files into a folder of the run's own), each opening the
// port, printing and closing it again within every iteration, so that load from elsewhere falls
// on both alike. Only the two PrintTextDocument calls are timed; the ratio is on to off.
void BM_FortyLineReceiptJournalOnToOff(benchmark::State& state) {
    const auto baudRate = static_cast<uint32_t>(state.range(0));
    testing::TemporaryFolder folder;
    testing::PrinterProgram printer(QUORIN_VIRTUAL_PRINTER, folder.path(),
                                    {"--pace-baud", std::to_string(baudRate)});
    if (!Ready(state, printer)) return;
    const std::filesystem::path offRoot = folder.path() / "journal-off";
    const std::filesystem::path onRoot = folder.path() / "journal-on";
    std::filesystem::create_directories(offRoot / "config");
    std::filesystem::create_directories(onRoot / "config");
    std::ofstream(onRoot / "config" / std::string(journal::kSettingsFileName)) << "";
    testing::ScratchJournalFiles offFiles(offRoot);
    testing::ScratchJournalFiles onFiles(onRoot);
    journal::JournalFolder offFolder(offFiles);
    journal::JournalFolder onFolder(onFiles);

    CountingServices services(Ascii(printer.devicePath()));
    testing::CountingMemoryManager memory;
    AddIn journalOff(&services, offFiles, offFolder);
    AddIn journalOn(&services, onFiles, onFolder);
    const std::u16string speedName = u"BaudRate";
    const std::string digits = std::to_string(baudRate);
    const std::u16string speedValue(digits.begin(), digits.end());
    tVariant speed[] = {Text(speedName), Text(speedValue)};
    for (AddIn* addIn : {&journalOff, &journalOn}) {
        addIn->setMemManager(&memory);
        if (!Call(*addIn, kSetParameter, speed, 2)) {
            state.SkipWithError("SetParameter failed");
            return;
        }
    }
    const std::u16string receipt = FortyLineReceipt();

    // Opens, prints the receipt timed, and closes; nothing on failure.
    auto printOnce = [&](AddIn& addIn) -> std::optional<double> {
        tVariant device[1];
        std::memset(device, 0, sizeof(device));
        if (!Call(addIn, kOpen, device, 1)) return std::nullopt;
        const std::u16string deviceId(reinterpret_cast<const char16_t*>(device[0].pwstrVal),
                                      device[0].wstrLen);
        memory.FreeMemory(reinterpret_cast<void**>(&device[0].pwstrVal));
        tVariant print[] = {Text(deviceId), Text(receipt)};
        const auto start = std::chrono::steady_clock::now();
        const bool printed = Call(addIn, kPrintTextDocument, print, 2);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tVariant close[] = {Text(deviceId)};
        if (!printed || !Call(addIn, kClose, close, 1)) return std::nullopt;
        return elapsed;
    };

    double offSeconds = 0;
    double onSeconds = 0;
    for (auto _ : state) {
        const std::optional<double> off = printOnce(journalOff);
        const std::optional<double> on = printOnce(journalOn);
        if (!off || !on) {
            state.SkipWithError("a receipt failed");
            return;
        }
        offSeconds += *off;
        onSeconds += *on;
        state.SetIterationTime(*off + *on);
    }
    const auto receipts = static_cast<double>(state.iterations());
    state.counters["journal_off_ms"] = offSeconds / receipts * 1000;
    state.counters["journal_on_ms"] = onSeconds / receipts * 1000;
    state.counters["on_to_off"] = onSeconds / offSeconds;
}

BENCHMARK(BM_FortyLineReceiptJournalOnToOff)
    ->Arg(115200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5);

}  // namespace
}  // namespace quorin::bench

BENCHMARK_MAIN();

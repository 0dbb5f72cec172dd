/*
 * Stands in for serial ports: OpenLine joins a named port to its virtual printer, and all waiting
 * is done by moving a shared virtual clock. Every opened line gets a number, and faults that kill
 * a line are recorded by that number in the services object, where the line looks them up at each
 * read and write. Destroying the line releases its port, so the services object must outlive every
 * line it hands out.
 */
#include "support/fake_link_services.h"

#include "common/system_failure.h"
#include "core/line_pace.h"
#include "line/line_timing.h"

namespace quorin::testing {

namespace {
// These follow the Windows codes: 2 is file not found, 5 is access denied.
constexpr uint32_t kNoSuchPort = 2;
constexpr uint32_t kPortInUse = 5;
// What Windows reports for a write its time-out cut short.
constexpr uint32_t kWriteTimedOut = 1460;
}  // namespace

// One open port of the fake: the line to one virtual printer.
class FakePrinterLine final : public line::PrinterLine {
public:
    // With kInstant neither direction is given a speed; in any other pace both run at the baud
    // rate, each with its own state.
    FakePrinterLine(FakeLinkServices& services, std::u16string_view comPort,
                    VirtualPrinter& printer, uint32_t baudRate, int number)
        : services_(services),
          number_(number),
          comPort_(comPort),
          printer_(printer),
          waitForDrain_(services.pace == LinePace::kDrained) {
        if (services.pace != LinePace::kInstant) {
            toPrinter_.SetSpeed(baudRate);
            fromPrinter_.SetSpeed(baudRate);
        }
    }
    FakePrinterLine(const FakePrinterLine&) = delete;
    FakePrinterLine& operator=(const FakePrinterLine&) = delete;
    ~FakePrinterLine() override { services_.Release(comPort_, number_); }

    // Failures are raised here, while WriteAll returns them. A false result means that the read
    // time-out passed without a byte.
    bool ReadByte(uint8_t& byte) override {
        if (IsBroken()) {
            RaiseSystemFailure(SystemOperation::ReadPort, {}, FakeLinkServices::kDeviceGone);
        }
        if (services_.readFailureCode) {
            RaiseSystemFailure(SystemOperation::ReadPort, {}, *services_.readFailureCode);
        }
        const uint64_t until = services_.clock.NowMs() + line::kReadTimeoutMs;
        // A byte the printer put on the line reaches the host once the line has carried it.
        const std::optional<uint64_t> put = printer_.NextDue();
        uint64_t at = 0;
        // The arrival is tested before the byte is taken, so one that would arrive too late stays
        // with the printer for a later read. Carry is called only for a byte really taken.
        if (put && fromPrinter_.ArrivalAt(1, *put) <= until && printer_.NextByte(*put, byte, at)) {
            services_.clock.AdvanceTo(fromPrinter_.Carry(1, at));
            return true;
        }
        // The full time-out passes on the virtual clock, so a silent printer costs a test no real
        // waiting.
        services_.clock.Advance(line::kReadTimeoutMs);
        return false;
    }

    std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) override {
        // The count is of writes that still go through: with 2, two writes pass and the third
        // finds 0 and kills the line before sending anything. The entry is then erased, so a line
        // opened later on the same port works.
        if (const auto dying = services_.writesBeforeDeath_.find(comPort_);
            dying != services_.writesBeforeDeath_.end() && dying->second-- == 0) {
            services_.writesBeforeDeath_.erase(dying);
            services_.deadLines_.insert(number_);
        }
        if (IsBroken()) {
            return SystemFailure{SystemOperation::WritePort, {}, FakeLinkServices::kDeviceGone};
        }
        if (services_.failWrites) {
            return SystemFailure{SystemOperation::WritePort, {}, kWriteTimedOut};
        }
        const uint64_t now = services_.clock.NowMs();
        const uint64_t arrived = toPrinter_.Carry(bytes.size(), now);
        // The printer learns both when the write began and when its last byte arrived.
        printer_.Receive(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), now,
            arrived);
        // Only a draining line makes the writer wait for the last byte; otherwise the write ends
        // at the moment it began.
        if (waitForDrain_) services_.clock.AdvanceTo(arrived);
        return std::nullopt;
    }

    bool IsBroken() override { return services_.deadLines_.count(number_) != 0; }

private:
    FakeLinkServices& services_;
    const int number_;
    // An owned copy, because the constructor gets only a view and the destructor still needs the
    // name.
    std::u16string comPort_;
    VirtualPrinter& printer_;
    const bool waitForDrain_;
    vprinter::LinePace toPrinter_;
    vprinter::LinePace fromPrinter_;
};

// The checks run in the order a real open would fail: opening, then the port's presence, then its
// use, then its set-up. Nothing is recorded until all of them pass, so a refused open leaves the
// port free and `opens` unchanged.
std::unique_ptr<line::PrinterLine> FakeLinkServices::OpenLine(std::u16string_view comPort,
                                                              uint32_t baudRate) {
    if (refuseOpenCode) {
        RaiseSystemFailure(SystemOperation::OpenPort, comPort, *refuseOpenCode);
    }
    const auto printer = printers_.find(comPort);
    if (printer == printers_.end()) {
        RaiseSystemFailure(SystemOperation::OpenPort, comPort, kNoSuchPort);
    }
    if (unplugged_.count(comPort) != 0) {
        RaiseSystemFailure(SystemOperation::OpenPort, comPort, kNoSuchPort);
    }
    if (Holds(comPort)) {
        RaiseSystemFailure(SystemOperation::OpenPort, comPort, kPortInUse);
    }
    if (refuseConfigureCode) {
        RaiseSystemFailure(SystemOperation::SetUpPort, comPort, *refuseConfigureCode);
    }
    // Done before the new line exists, so that it does not begin with what the printer had pending
    // for an earlier one.
    printer->second->DropPending();
    held_.emplace(comPort);
    // Raised first and then used as the line's number, so the first line is 1 and a reopened port
    // gets a number not yet marked dead.
    ++opens;
    lastBaudRate = baudRate;
    openLines_.emplace(opens, std::u16string(comPort));
    return std::make_unique<FakePrinterLine>(*this, comPort, *printer->second, baudRate, opens);
}

// Kills the lines open on the port now and makes later opens fail as if there were no such port.
void FakeLinkServices::Unplug(const std::u16string& comPort) {
    unplugged_.insert(comPort);
    for (const auto& [number, port] : openLines_) {
        if (port == comPort) deadLines_.insert(number);
    }
}

// `comPort` refers to the line's own string, not to an element of held_, so it stays valid after
// the erase. Dropping the number as well leaves no trace of a dead line.
void FakeLinkServices::Release(const std::u16string& comPort, int number) {
    held_.erase(comPort);
    openLines_.erase(number);
    deadLines_.erase(number);
    ++closes;
}

}  // namespace quorin::testing

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "line/line_opener.h"
#include "support/virtual_clock.h"
#include "support/virtual_printer.h"

namespace quorin::testing {

// The operating system as the printer link sees it, with virtual printers on its COM ports and
// a virtual clock. A port with no printer attached does not exist (system code 2); a port
// already held cannot be opened again (code 5, as Windows has it). Opening a port empties its line,
// as a purge does. A read with nothing due within the read timeout moves the clock on by that
// timeout.
//
// How the line carries bytes is up to the test: at once (a printer acts on a frame the moment it
// is written), or paced at the speed the port was opened at, both ways, with a write that returns
// either at once (the bytes wait in a buffer) or only when its last byte has left.
enum class LinePace {
    kInstant,
    kBuffered,
    kDrained,
};

class FakeLinkServices final : public line::LinkServices {
public:
    explicit FakeLinkServices(uint64_t startMs = 1000000) : clock(startMs) {}

    void Attach(const std::u16string& comPort, VirtualPrinter& printer) {
        printers_[comPort] = &printer;
    }

    std::unique_ptr<line::PrinterLine> OpenLine(std::u16string_view comPort,
                                                uint32_t baudRate) override;
    platform::TickClock& Clock() override { return clock; }

    bool Holds(std::u16string_view comPort) const { return held_.count(comPort) != 0; }

    // The device behind `comPort` goes away, as a USB adapter pulled out: every line open on it
    // is dead for good (its reads and writes refused with kDeviceGone, IsBroken true), and the
    // port cannot be opened until it is plugged in again. A dead line still holds the port until
    // it is closed, as a stale open keeps a device's name taken.
    void Unplug(const std::u16string& comPort);
    void Plug(const std::u16string& comPort) { unplugged_.erase(comPort); }
    // The line open on `comPort` dies once it has taken this many more writes: the next write is
    // refused, and so is everything after it.
    void KillAfterWrites(const std::u16string& comPort, int writes) {
        writesBeforeDeath_[comPort] = writes;
    }

    // What the fake's dead lines report: the code Windows gives for a device that is gone.
    static constexpr uint32_t kDeviceGone = 22;

    VirtualClock clock;

    // Faults on demand; each stays until reset.
    std::optional<uint32_t> refuseOpenCode;       // every open fails with this system code
    std::optional<uint32_t> refuseConfigureCode;  // every open fails at configuring
    std::optional<uint32_t> readFailureCode;      // every read fails
    bool failWrites = false;                      // every write reports a short frame
    LinePace pace = LinePace::kInstant;           // for ports opened from now on

    int opens = 0;   // ports opened and handed out
    int closes = 0;  // ports handed out and closed since
    uint32_t lastBaudRate = 0;

private:
    friend class FakePrinterLine;
    void Release(const std::u16string& comPort, int number);

    std::map<std::u16string, VirtualPrinter*, std::less<>> printers_;
    std::set<std::u16string, std::less<>> held_;
    std::set<std::u16string, std::less<>> unplugged_;
    std::map<std::u16string, int, std::less<>> writesBeforeDeath_;
    // Lines that died with their device, by the order they were opened in.
    std::set<int> deadLines_;
    std::map<int, std::u16string> openLines_;
};

}  // namespace quorin::testing

#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/driver_error.h"
#include "line/line_timing.h"
#include "link/printer_link.h"
#include "support/fake_link_services.h"
#include "support/host_fixture.h"
#include "support/virtual_printer.h"

namespace quorin::testing {

// The fake reads in steps of the read timeout: the first step at or after `ms`.
constexpr uint64_t OnReadStep(uint64_t ms) {
    return (ms + line::kReadTimeoutMs - 1) / line::kReadTimeoutMs * line::kReadTimeoutMs;
}

// A status request (16 bytes) has surely left the port this long after its write began, at the
// speed the tests open their lines at unless they say otherwise.
constexpr uint64_t kStatusFrameSentMs = line::SendTimeMs(16, 115200);

// Attaches `printer` to COM7 of `services` and opens a link to it.
inline PrinterLink AttachedLink(FakeLinkServices& services, VirtualPrinter& printer,
                                uint32_t baudRate = 115200) {
    services.Attach(u"COM7", printer);
    return PrinterLink(services, u"COM7", baudRate);
}

// A link that a test opens when it chooses, and uses as a PrinterLink from then on.
class LinkOpenedLater {
public:
    void Open(line::LinkServices& services, std::u16string_view port, uint32_t baudRate) {
        link_.reset();
        link_.emplace(services, port, baudRate);
    }

    operator PrinterLink&() { return *link_; }
    PrinterLink* operator->() { return &*link_; }

private:
    std::optional<PrinterLink> link_;
};

// A virtual printer on COM7 behind fake system services.
class LinkTest : public ::testing::Test {
protected:
    LinkTest() { services.Attach(u"COM7", printer); }

    void OpenLink() { link.Open(services, u"COM7", 115200); }
    uint64_t Now() { return services.clock.NowMs(); }
    const ReceivedFrame& Frame(size_t index) const { return printer.received().at(index); }

    // Declared so the link's port closes first and the printer goes last.
    VirtualPrinter printer;
    FakeLinkServices services;
    LinkOpenedLater link;
};

// A virtual printer on COM7 and a link already opened to it, for tables of cases that each need
// a line of their own.
struct OpenedLine {
    explicit OpenedLine(uint64_t startMs = 1000000)
        : services(startMs), link(AttachedLink(services, printer)) {}

    VirtualPrinter printer;
    FakeLinkServices services;
    PrinterLink link;
};

// The DriverError that `action` raises; fails the test when it raises none.
template <typename Action>
DriverError FailureOf(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const DriverError& error) {
        return error;
    }
    ADD_FAILURE() << "the call succeeded where it should have failed";
    return DriverError(u"", 0);
}

}  // namespace quorin::testing

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/printer_link.h"
#include "settings/driver_settings.h"

namespace quorin {

// One open, checked printer: the settings it was opened with, its link, and its widths.
// Destroying it closes the port.
class PrinterConnection {
public:
    // The connect sequence: open the port, probe the printer, read its print width. A failure
    // closes the port again before it passes on.
    PrinterConnection(DriverSettings settings, line::LinkServices& services);

    PrinterConnection(const PrinterConnection&) = delete;
    PrinterConnection& operator=(const PrinterConnection&) = delete;

    // Called before a call that talks to the printer sends anything. When its line is dead (see
    // PrinterLine::IsBroken), or an earlier call could not make it again, the dead line is closed
    // and the connect sequence runs again with this connection's settings: nothing of the call
    // has gone out yet, so nothing can reach the paper twice. Once per call; a failure is the
    // call's and leaves the connection without a line until the next call tries again.
    void RemakeLineIfBroken();

    const DriverSettings& settings() const { return settings_; }
    // The link of the last connect sequence that succeeded; only while the connection has a
    // line (always after construction and after RemakeLineIfBroken returns).
    PrinterLink& link();
    uint32_t printerColumns() const { return printerColumns_; }
    uint32_t effectiveWidth() const { return effectiveWidth_; }

private:
    // Opens the line, probes the printer and reads its width; takes the link on success only, so
    // a failed attempt has closed its line before the failure passes on.
    void Connect();

    DriverSettings settings_;
    line::LinkServices& services_;
    std::unique_ptr<PrinterLink> link_;
    uint32_t printerColumns_ = 0;
    uint32_t effectiveWidth_ = 0;
};

int32_t ReadPrintColumns(PrinterLink& link);
std::u16string ReadModelName(PrinterLink& link);

}  // namespace quorin

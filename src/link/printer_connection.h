#pragma once

#include <cstdint>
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

    const DriverSettings& settings() const { return settings_; }
    PrinterLink& link() { return link_; }
    uint32_t printerColumns() const { return printerColumns_; }
    uint32_t effectiveWidth() const { return effectiveWidth_; }

private:
    DriverSettings settings_;
    PrinterLink link_;
    uint32_t printerColumns_ = 0;
    uint32_t effectiveWidth_ = 0;
};

int32_t ReadPrintColumns(PrinterLink& link);
std::u16string ReadModelName(PrinterLink& link);

}  // namespace quorin

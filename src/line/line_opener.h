#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "line/printer_line.h"
#include "platform/socket_system.h"
#include "platform/system_clock.h"

namespace quorin::line {

// What the printer link needs to reach its printer: a line and a clock. Tests hand in a virtual
// printer.
class LinkServices {
public:
    virtual ~LinkServices() = default;

    // Opens the line `comPort` names ("COM7", on Linux a device path, or a serial server's
    // rfc2217://ADDRESS:PORT or socket://ADDRESS:PORT) exclusively at `baudRate`. A refusal
    // raises a DriverError that carries it (SystemFailure, OpenPort, SetUpPort or ConnectServer,
    // naming what the system was asked about: on Linux the device file); a failed open leaves
    // nothing open.
    virtual std::unique_ptr<PrinterLine> OpenLine(std::u16string_view comPort,
                                                  uint32_t baudRate) = 0;
    virtual platform::TickClock& Clock() = 0;

    // The sockets of services whose OpenLine is OpenPrinterLine through them and Clock(), so that
    // a decorator may open the same line watching its serial server's set-up (the journal); null
    // for services that open their lines otherwise (a test's virtual printers).
    virtual platform::SocketSystem* PrinterLineSockets() { return nullptr; }
};

// The one place that reads the form of `comPort`: a serial server's URL opens a network line
// through `sockets`, timed on `clock`; anything else is a local serial device.
std::unique_ptr<PrinterLine> OpenPrinterLine(std::u16string_view comPort, uint32_t baudRate,
                                             platform::SocketSystem& sockets,
                                             platform::TickClock& clock);

// The operating system's lines and tick counter.
LinkServices& SystemLinkServices();

}  // namespace quorin::line

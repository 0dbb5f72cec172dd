/*
 * Decides from the text of a port name whether a network line or a local serial device is opened,
 * and hands out the services that make this choice with the system's clock and sockets.
 */
#include "line/line_opener.h"

#include "line/network_line.h"
#include "line/server_address.h"
#include "platform/serial_device.h"

namespace quorin::line {

namespace {

class SystemLines final : public LinkServices {
public:
    std::unique_ptr<PrinterLine> OpenLine(std::u16string_view comPort, uint32_t baudRate) override {
        return OpenPrinterLine(comPort, baudRate, *PrinterLineSockets(), Clock());
    }

    platform::TickClock& Clock() override { return platform::SystemClock(); }
    platform::SocketSystem* PrinterLineSockets() override { return &platform::SystemSockets(); }
};

}  // namespace

std::unique_ptr<PrinterLine> OpenPrinterLine(std::u16string_view comPort, uint32_t baudRate,
                                             platform::SocketSystem& sockets,
                                             platform::TickClock& clock) {
    // A server URL that does not parse, such as one without a port, also falls through and is
    // tried as a serial device name.
    if (const auto server = ParseServerAddress(comPort)) {
        return OpenNetworkLine(*server, baudRate, sockets, clock);
    }
    return platform::OpenSerialDevice(comPort, baudRate);
}

LinkServices& SystemLinkServices() {
    static SystemLines lines;
    return lines;
}

}  // namespace quorin::line

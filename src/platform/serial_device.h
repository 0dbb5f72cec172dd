#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "line/printer_line.h"

namespace quorin::platform {

// Whether `text` names a port by its device path, accepted as given beside COMn: on Linux an
// absolute path under /dev/ ("/dev/ttyUSB0", "/dev/serial/by-id/..."); never on Windows.
bool IsDevicePortName(std::u16string_view text);

// Opens the local serial port `comPort` names (COMn, or on Linux a device path) exclusively and
// sets its line up at `baudRate`. A refusal raises a DriverError that carries it (SystemFailure,
// OpenPort or SetUpPort, naming the port the system was asked about: on Linux the device file);
// a failed open leaves nothing open.
std::unique_ptr<line::PrinterLine> OpenSerialDevice(std::u16string_view comPort, uint32_t baudRate);

}  // namespace quorin::platform

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "line/printer_line.h"
#include "platform/posix/terminal_calls.h"

namespace quorin::platform {

// The device node that stands for a port name: COMn is /dev/ttyS(n-1), a device path is itself.
// Empty when the name is of neither form.
std::string SerialDevicePath(std::u16string_view comPort);

// Opens the terminal `devicePath` exclusively and configures it; the failure messages quote the
// device file and errno as the system code.
std::unique_ptr<line::PrinterLine> OpenTerminalDevice(const std::string& devicePath,
                                                      uint32_t baudRate,
                                                      TerminalCalls& calls = SystemTerminalCalls());

// Sets a line speed that has no Bnnn constant; returns 0 or the errno of the failure.
int ApplyCustomLineSpeed(TerminalCalls& calls, int fd, uint32_t baudRate);

}  // namespace quorin::platform

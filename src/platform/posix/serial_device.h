#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace quorin::platform {

// The device node that stands for a COM port name: COMn is /dev/ttyS(n-1). Empty when the name
// is not of that form.
std::string SerialDevicePath(const std::u16string& comPort);

// Opens `devicePath` exclusively and configures it as the COM port `comPort`, whose name the
// failure messages quote (with errno as the system code). Lets a COM name stand for any
// terminal device, such as a pseudo-terminal.
std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& devicePath,
                                             const std::u16string& comPort, uint32_t baudRate);

// Sets a line speed that has no Bnnn constant; returns 0 or the errno of the failure.
int ApplyCustomLineSpeed(int fd, uint32_t baudRate);

}  // namespace quorin::platform

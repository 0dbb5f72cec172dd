#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/driver_error.h"

namespace quorin::platform {

// The port failures quote the port the system was asked to open (the COM name on Windows, the
// device file on Linux), the system's name and its own error code: "(Windows 2)", "(Linux 2)".
DriverError PortOpenFailure(std::u16string_view port, uint32_t systemCode);
DriverError PortConfigureFailure(std::u16string_view port, uint32_t systemCode);
DriverError PortReadFailure(uint32_t systemCode);

// The name of the system whose codes the messages quote; each side of the platform defines it.
extern const std::u16string_view kSystemName;

}  // namespace quorin::platform

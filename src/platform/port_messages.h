#pragma once

#include <cstdint>
#include <string>

#include "common/driver_error.h"

namespace quorin::platform {

// The port failures quote the port as the user set it and the operating system's own error code.
DriverError PortOpenFailure(const std::u16string& comPort, uint32_t systemCode);
DriverError PortConfigureFailure(const std::u16string& comPort, uint32_t systemCode);
DriverError PortReadFailure(uint32_t systemCode);

}  // namespace quorin::platform

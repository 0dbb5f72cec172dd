#pragma once

#include <cstdint>

namespace quorin::testing {

// The output speed a terminal is set to, in bits per second, as the kernel reports it; 0 when
// it cannot be read.
uint32_t ReadLineSpeed(int fd);

}  // namespace quorin::testing

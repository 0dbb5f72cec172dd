#pragma once

#include <cstdint>

namespace quorin::platform {

// A number that tells the calling thread from every other thread alive in the process. It is
// asked of the operating system on each call, so host threads that the runtime never started
// leave nothing behind.
uint64_t CurrentThreadId() noexcept;

}  // namespace quorin::platform

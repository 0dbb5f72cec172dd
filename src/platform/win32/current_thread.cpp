/*
 * Returns the calling thread's Windows identifier, widened to 64 bits.
 */
#include "platform/current_thread.h"

#include <windows.h>

namespace quorin::platform {

uint64_t CurrentThreadId() noexcept { return GetCurrentThreadId(); }

}  // namespace quorin::platform

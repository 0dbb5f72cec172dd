/*
 * Identifies the calling thread by its pthread handle, widened to 64 bits.
 */
#include "platform/current_thread.h"

#include <pthread.h>

namespace quorin::platform {

uint64_t CurrentThreadId() noexcept { return static_cast<uint64_t>(pthread_self()); }

}  // namespace quorin::platform

#include "addin/component_lock.h"

#include "platform/current_thread.h"

namespace quorin {

bool ComponentLock::Enter() {
    const uint64_t self = platform::CurrentThreadId();
    if (owner_.load(std::memory_order_relaxed) == self) return false;
    mutex_.lock();
    owner_.store(self, std::memory_order_relaxed);
    return true;
}

void ComponentLock::Leave() {
    owner_.store(kNoOwner, std::memory_order_relaxed);
    mutex_.unlock();
}

}  // namespace quorin

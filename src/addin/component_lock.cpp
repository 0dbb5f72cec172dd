#include "addin/component_lock.h"

#include "platform/current_thread.h"

namespace quorin {

bool ComponentLock::Enter() {
    const uint64_t self = platform::CurrentThreadId();
    std::unique_lock<std::mutex> guard(mutex_);
    if (owner_ == self || condemned_) return false;
    ++waiting_;
    changed_.wait(guard, [this] { return owner_ == kNoOwner || condemned_; });
    --waiting_;
    if (condemned_) {
        // The thread that deletes the component waits for the last one turned away.
        changed_.notify_all();
        return false;
    }
    owner_ = self;
    return true;
}

bool ComponentLock::Leave() {
    std::unique_lock<std::mutex> guard(mutex_);
    owner_ = kNoOwner;
    changed_.notify_all();
    // Only the thread that holds the lock leaves it, so this is its outermost call.
    if (deleter_ != platform::CurrentThreadId()) return false;
    changed_.wait(guard, [this] { return waiting_ == 0; });
    return true;
}

bool ComponentLock::Condemn() {
    const uint64_t self = platform::CurrentThreadId();
    std::unique_lock<std::mutex> guard(mutex_);
    if (condemned_) return false;
    condemned_ = true;
    changed_.notify_all();
    if (owner_ == self) {
        deleter_ = self;
        return false;
    }
    changed_.wait(guard, [this] { return owner_ == kNoOwner && waiting_ == 0; });
    return true;
}

}  // namespace quorin

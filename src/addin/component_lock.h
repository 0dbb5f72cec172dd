#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace quorin {

// The component's one plain lock, which knows the thread that holds it. A thread that asks for it
// again while holding it (a host allocator calling back into the component) is turned away at
// once: waiting would hang that thread for good.
class ComponentLock {
public:
    // Waits for the lock and takes it; false, at once and without taking it, when the calling
    // thread holds it already.
    bool Enter();
    void Leave();

private:
    static constexpr uint64_t kNoOwner = 0;

    std::mutex mutex_;
    // Written only by the thread that holds the mutex, so a thread finds its own number here only
    // while it holds the lock itself.
    std::atomic<uint64_t> owner_{kNoOwner};
};

// Holds the lock for a scope when it could be taken.
class ComponentLockHold {
public:
    explicit ComponentLockHold(ComponentLock& lock) : lock_(lock), held_(lock.Enter()) {}
    ~ComponentLockHold() {
        if (held_) lock_.Leave();
    }
    ComponentLockHold(const ComponentLockHold&) = delete;
    ComponentLockHold& operator=(const ComponentLockHold&) = delete;

    // False for a thread that already held the lock: the caller must change nothing.
    bool held() const { return held_; }

private:
    ComponentLock& lock_;
    bool held_;
};

}  // namespace quorin

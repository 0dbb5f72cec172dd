#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quorin {

// The component's one plain lock, which knows the thread that holds it and sees the component to
// its end. A thread that asks for it again while holding it (a host allocator calling back into
// the component) is turned away at once: waiting would hang that thread for good. A host may
// destroy the component while a call holds the lock, from another thread or from inside that
// very call; the object then goes only once no call uses it.
class ComponentLock {
public:
    // Waits for the lock and takes it; false, at once and without taking it, when the calling
    // thread holds it already or the component is being destroyed.
    bool Enter();

    // Lets the lock go. True when the component was destroyed from inside the call that held it:
    // the caller, that call, must then delete the component and touch nothing of it afterwards.
    // It is told so only once no thread waits for the lock any more.
    [[nodiscard]] bool Leave();

    // The host destroys the component: from now on every thread that asks for the lock is turned
    // away. True when the caller must delete the component now, which is once no call holds the
    // lock or waits for it. False when the calling thread holds the lock (the component goes when
    // that call leaves it) or the component was already being destroyed.
    [[nodiscard]] bool Condemn();

private:
    static constexpr uint64_t kNoOwner = 0;

    // Held only for moments, never across a call; guards everything below.
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t owner_ = kNoOwner;
    uint32_t waiting_ = 0;
    bool condemned_ = false;
    // The thread that destroyed the component from inside its own call, which deletes it on the
    // way out of that call.
    uint64_t deleter_ = kNoOwner;
};

}  // namespace quorin

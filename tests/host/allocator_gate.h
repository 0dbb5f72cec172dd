#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "raw_host.h"

namespace rawhost {

// Keeps the first thread that allocates inside the host's allocator until it is opened: a call
// held in the middle, with the component's lock taken.
class AllocatorGate {
public:
    explicit AllocatorGate(MemoryManager& memory) : memory_(memory) {
        memory_.BeforeAlloc([this] {
            if (armed_.exchange(false)) Hold();
        });
    }
    ~AllocatorGate() { memory_.BeforeAlloc(nullptr); }
    AllocatorGate(const AllocatorGate&) = delete;
    AllocatorGate& operator=(const AllocatorGate&) = delete;

    void AwaitHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }

    void Open() {
        const std::lock_guard<std::mutex> guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    void Hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }

    MemoryManager& memory_;
    std::atomic<bool> armed_{true};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
};

}  // namespace rawhost

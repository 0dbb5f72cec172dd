#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace rawhost {

// Runs a host call on a thread of its own and tells whether it has finished or is waiting.
class ThreadProbe {
public:
    explicit ThreadProbe(std::function<void()> body);
    ~ThreadProbe();
    ThreadProbe(const ThreadProbe&) = delete;
    ThreadProbe& operator=(const ThreadProbe&) = delete;

    bool finished() const { return finished_.load(); }

    // Returns once the call has finished or the thread has gone to sleep in the system, which a
    // thread that runs nothing but the call does only to wait for a lock.
    void AwaitFinishedOrBlocked();
    void Join();

private:
    std::function<void()> body_;
    std::atomic<bool> finished_{false};
    std::atomic<int64_t> systemThreadId_{0};
    std::mutex mutex_;
    std::condition_variable ended_;
    std::thread thread_;
};

}  // namespace rawhost

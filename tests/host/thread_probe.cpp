#include "thread_probe.h"

#include <chrono>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#endif

namespace rawhost {

namespace {

#if defined(_WIN32)
int64_t SystemThreadId() { return GetCurrentThreadId(); }

// Windows shows no portable way to see another thread waiting on a lock, so a thread that should
// be waiting is given this long to prove it is not; a correct component passes at any speed.
constexpr std::chrono::milliseconds kGracePeriod{250};
#else
int64_t SystemThreadId() { return static_cast<int64_t>(syscall(SYS_gettid)); }

// The thread's scheduler state as the kernel reports it: 'S' while it sleeps on a futex.
char SchedulerState(int64_t threadId) {
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return '?';
    // The command name in parentheses may itself hold blanks and parentheses.
    const size_t nameEnd = line.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '?' : line[nameEnd + 2];
}
#endif

}  // namespace

ThreadProbe::ThreadProbe(std::function<void()> body) : body_(std::move(body)) {
    thread_ = std::thread([this] {
        systemThreadId_.store(SystemThreadId());
        body_();
        const std::lock_guard<std::mutex> guard(mutex_);
        finished_.store(true);
        ended_.notify_all();
    });
}

ThreadProbe::~ThreadProbe() { Join(); }

void ThreadProbe::Join() {
    if (thread_.joinable()) thread_.join();
}

void ThreadProbe::AwaitFinishedOrBlocked() {
#if defined(_WIN32)
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait_for(lock, kGracePeriod, [this] { return finished_.load(); });
#else
    while (systemThreadId_.load() == 0) std::this_thread::yield();
    while (!finished_.load() && SchedulerState(systemThreadId_.load()) != 'S') {
        std::this_thread::yield();
    }
#endif
}

}  // namespace rawhost

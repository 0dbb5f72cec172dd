/*
 * Turns stop signals into a flag that a polling loop reads. Install must run before any wait,
 * because it blocks the signals and saves the mask that ppoll swaps in. From then on a pending
 * signal is delivered during ppoll, and the loop sees the flag on its next pass.
 */
#include "stop_signals.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <csignal>

namespace vprinter {
namespace {

volatile std::sig_atomic_t g_stop_requested = 0;
sigset_t g_waiting_mask;

extern "C" void OnStopSignal(int) { g_stop_requested = 1; }

}  // namespace

void StopSignals::Install() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigset_t stop_set;
    sigemptyset(&stop_set);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal_number, &action, nullptr);
        sigaddset(&stop_set, signal_number);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // The previous mask is saved and the three signals are then removed from it, so ppoll lets
    // them through even if the process started with them blocked.
    sigprocmask(SIG_BLOCK, &stop_set, &g_waiting_mask);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        sigdelset(&g_waiting_mask, signal_number);
    }
}

bool StopSignals::Requested() { return g_stop_requested != 0; }

StopSignals::Wake StopSignals::WaitUntil(int fd, short events, Clock::time_point deadline) {
    while (true) {
        if (Requested()) {
            return Wake::kStop;
        }
        timespec timeout{};
        timespec* timeout_ptr = nullptr;
        if (deadline != Clock::time_point::max()) {
            // Worked out again on every pass, so an interrupted wait does not restart its full
            // time.
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                return Wake::kTimeout;
            }
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            // With 1500 ms left, tv_sec is 1 and tv_nsec is 500000000.
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            timeout_ptr = &timeout;
        }
        pollfd entry{fd, events, 0};
        const int result = ppoll(&entry, fd >= 0 ? 1 : 0, timeout_ptr, &g_waiting_mask);
        if (result > 0) {
            return Wake::kReady;
        }
        // EINTR loops back to check the flag; other errors end the wait as a stop.
        if (result < 0 && errno != EINTR) {
            return Wake::kStop;
        }
    }
}

StopSignals::Wake StopSignals::Sleep(std::chrono::milliseconds duration) {
    const Wake wake = WaitUntil(-1, 0, Clock::now() + duration);
    return wake == Wake::kTimeout ? Wake::kReady : wake;
}

}  // namespace vprinter

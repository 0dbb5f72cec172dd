#pragma once

#include <chrono>

namespace vprinter {

// SIGTERM, SIGINT and SIGHUP ask the printer to stop. They stay blocked except while it waits,
// so a stop request can never slip in between a check and a wait.
class StopSignals {
public:
    static void Install();
    static bool Requested();

    enum class Wake { kReady, kTimeout, kStop };
    using Clock = std::chrono::steady_clock;

    // Waits until `fd` has one of `events`, the deadline passes or a stop is asked for. A
    // negative fd just waits; Clock::time_point::max() waits without a deadline.
    static Wake WaitUntil(int fd, short events, Clock::time_point deadline);
    static Wake Sleep(std::chrono::milliseconds duration);
};

}  // namespace vprinter

/*
 * Reads the monotonic clock in whole milliseconds, rounded down, so 2 s and 5,999,999 ns give
 * 2005; setting the system time does not move it.
 */
#include "platform/system_clock.h"

#include <time.h>

namespace quorin::platform {

namespace {

class MonotonicClock final : public TickClock {
public:
    uint64_t NowMs() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000U +
               static_cast<uint64_t>(now.tv_nsec) / 1000000U;
    }
};

}  // namespace

TickClock& SystemClock() {
    static MonotonicClock clock;
    return clock;
}

}  // namespace quorin::platform

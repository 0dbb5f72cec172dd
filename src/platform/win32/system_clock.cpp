/*
 * Hands out one shared clock counting milliseconds since Windows started.
 */
#include "platform/system_clock.h"

#include <windows.h>

namespace quorin::platform {

namespace {

class Win32TickClock final : public TickClock {
public:
    // The 64-bit count avoids the 49.7-day wrap of GetTickCount.
    uint64_t NowMs() override { return GetTickCount64(); }
};

}  // namespace

TickClock& SystemClock() {
    static Win32TickClock clock;
    return clock;
}

}  // namespace quorin::platform

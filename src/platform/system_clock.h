#pragma once

#include <cstdint>

namespace quorin::platform {

// Millisecond tick counter for reply deadlines and the first sequence number; tests run the
// protocol's timing on a virtual one.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual uint64_t NowMs() = 0;
};

// The system's monotonic tick counter.
TickClock& SystemClock();

}  // namespace quorin::platform

#pragma once

#include <cstdint>

#include "platform/system_clock.h"

namespace quorin::testing {

// Milliseconds that pass only when a test double says so: timeouts are proven without waiting.
class VirtualClock final : public platform::TickClock {
public:
    explicit VirtualClock(uint64_t start = 0) : now_(start) {}

    uint64_t NowMs() override { return now_; }
    void Advance(uint64_t ms) { now_ += ms; }
    // Time never runs backwards: a moment already past leaves the clock where it is.
    void AdvanceTo(uint64_t ms) {
        if (ms > now_) now_ = ms;
    }

private:
    uint64_t now_;
};

}  // namespace quorin::testing

#pragma once

#include <chrono>

namespace vprinter {

// The driver's bytes as a serial line at a given speed delivers them: one after another, ten bit
// times each (start, eight data, stop), the first no sooner than the driver wrote it. With no
// speed every byte arrives the moment it is read.
class ArrivalPace {
public:
    using Clock = std::chrono::steady_clock;

    explicit ArrivalPace(unsigned baud);

    // Whether bytes written at `at` would queue behind bytes still arriving.
    bool BusyAt(Clock::time_point at) const { return at < free_at_; }
    // A byte the driver had written by `written_by`: the moment its last bit has arrived.
    Clock::time_point Arrive(Clock::time_point written_by);
    // When the line has delivered everything so far.
    Clock::time_point FreeAt() const { return free_at_; }

private:
    Clock::duration byte_time_{0};
    Clock::time_point free_at_{};
};

}  // namespace vprinter

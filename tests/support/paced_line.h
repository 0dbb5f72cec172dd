#pragma once

#include <cstddef>
#include <cstdint>

namespace quorin::testing {

// One direction of a serial line on the virtual clock: it carries one byte at a time, ten bits
// a byte at its speed, so bytes put on it while it is busy wait for the ones before them. At
// speed 0 it carries everything at once.
class PacedLine {
public:
    void SetSpeed(uint32_t baudRate) { baudRate_ = baudRate; }
    uint32_t Speed() const { return baudRate_; }

    // When the last of `count` bytes put on the line at `atMs` will have crossed it (rounded up
    // to the millisecond), without carrying them.
    uint64_t ArrivalMs(size_t count, uint64_t atMs) const;
    // Carries them: the line stays busy until then.
    uint64_t Carry(size_t count, uint64_t atMs);

private:
    // Time in units of 1/baud milliseconds, so a bit is exactly 1000 units and nothing rounds.
    uint64_t FinishUnits(size_t count, uint64_t atMs) const;

    uint32_t baudRate_ = 0;
    uint64_t freeAtUnits_ = 0;
};

}  // namespace quorin::testing

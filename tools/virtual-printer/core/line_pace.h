#pragma once

#include <cstddef>
#include <cstdint>

namespace vprinter {

// One direction of a serial line at a given speed: it carries one byte at a time, ten bit times
// each (start, eight data, stop), so bytes put on it while it is busy wait for the ones before
// them. At speed 0 it carries everything at once. Time is counted in ticks of the caller's clock
// (milliseconds on a virtual clock, microseconds of a real one); moments are rounded up to a
// whole tick, and nothing else rounds.
class LinePace {
public:
    explicit LinePace(std::uint32_t baud = 0, std::uint64_t ticks_per_second = 1000)
        : baud_(baud), ticks_per_second_(ticks_per_second) {}

    void SetSpeed(std::uint32_t baud) { baud_ = baud; }
    std::uint32_t Speed() const { return baud_; }

    // Whether bytes put on the line at `at` would queue behind bytes still crossing it.
    bool BusyAt(std::uint64_t at) const;
    // When the last of `count` bytes put on the line at `at` will have crossed it, without
    // carrying them.
    std::uint64_t ArrivalAt(std::size_t count, std::uint64_t at) const;
    // Carries them: the line stays busy until then.
    std::uint64_t Carry(std::size_t count, std::uint64_t at);
    // When the line has carried everything put on it so far.
    std::uint64_t FreeAt() const { return RoundUp(free_at_units_); }

private:
    // Units of 1/baud tick, so a bit lasts exactly `ticks_per_second_` units.
    std::uint64_t FinishUnits(std::size_t count, std::uint64_t at) const;
    std::uint64_t RoundUp(std::uint64_t units) const;

    std::uint32_t baud_;
    std::uint64_t ticks_per_second_;
    std::uint64_t free_at_units_ = 0;
    std::uint64_t free_at_ticks_ = 0;  // at speed 0, when the last bytes were put on the line
};

}  // namespace vprinter

/*
 * Works out when bytes have crossed the line, in units fine enough for whole-number arithmetic,
 * and turns them into ticks only at the end.
 */
#include "core/line_pace.h"

#include <algorithm>

namespace vprinter {
namespace {
constexpr std::uint64_t kBitsPerByte = 10;
}  // namespace

std::uint64_t LinePace::FinishUnits(std::size_t count, std::uint64_t at) const {
    const std::uint64_t start = std::max(free_at_units_, at * baud_);
    // At 9600 baud and 1000 ticks a second, one byte put on at 0 ends at 10000 units, which
    // RoundUp makes 2 ticks.
    return start + count * kBitsPerByte * ticks_per_second_;
}

std::uint64_t LinePace::RoundUp(std::uint64_t units) const {
    if (baud_ == 0) return free_at_ticks_;
    return (units + baud_ - 1) / baud_;
}

bool LinePace::BusyAt(std::uint64_t at) const {
    if (baud_ == 0) return at < free_at_ticks_;
    return at * baud_ < free_at_units_;
}

std::uint64_t LinePace::ArrivalAt(std::size_t count, std::uint64_t at) const {
    if (baud_ == 0) return at;
    return RoundUp(FinishUnits(count, at));
}

std::uint64_t LinePace::Carry(std::size_t count, std::uint64_t at) {
    if (baud_ == 0) {
        // Nothing queues at speed 0; the latest moment is kept for FreeAt.
        free_at_ticks_ = std::max(free_at_ticks_, at);
        return at;
    }
    free_at_units_ = FinishUnits(count, at);
    return RoundUp(free_at_units_);
}

}  // namespace vprinter

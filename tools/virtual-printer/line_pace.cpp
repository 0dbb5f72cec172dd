/*
 * Computes when each byte has arrived by tracking when the line falls free.
 */
#include "line_pace.h"

#include <algorithm>

namespace vprinter {
namespace {
constexpr long long kBitsPerByte = 10;
}  // namespace

ArrivalPace::ArrivalPace(unsigned baud) {
    if (baud > 0) {
        // At 9600 baud a byte takes 1041666 nanoseconds.
        byte_time_ = std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(1000000000LL * kBitsPerByte / baud));
    }
}

ArrivalPace::Clock::time_point ArrivalPace::Arrive(Clock::time_point written_by) {
    free_at_ = std::max(free_at_, written_by) + byte_time_;
    return free_at_;
}

}  // namespace vprinter

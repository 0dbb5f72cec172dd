#pragma once

#include <chrono>
#include <string_view>

#include "core/line_pace.h"

namespace vprinter {

// Writes the printer's bytes to the line, optionally no faster than a real serial line at a
// given speed would carry them (ten bits per byte: start, eight data, stop).
class LineWriter {
public:
    LineWriter(int fd, unsigned pace_baud);

    enum class Result { kWritten, kBlocked, kStopped };
    // kBlocked: the client stopped reading for a whole second and the rest was dropped.
    Result Write(std::string_view bytes);

private:
    Result WriteSome(std::string_view bytes);

    int fd_;
    // Counted in microseconds since the writer was made.
    LinePace pace_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace vprinter

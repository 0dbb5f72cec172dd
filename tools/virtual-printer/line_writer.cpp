#include "line_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "stop_signals.h"

namespace vprinter {
namespace {

constexpr int kBitsPerByte = 10;
constexpr std::chrono::milliseconds kBlockedLimit{1000};

}  // namespace

LineWriter::LineWriter(int fd, unsigned pace_baud) : fd_(fd) {
    if (pace_baud > 0) {
        byte_time_ = std::chrono::nanoseconds(1000000000LL * kBitsPerByte / pace_baud);
    }
}

LineWriter::Result LineWriter::Write(std::string_view bytes) {
    if (byte_time_.count() == 0) {
        return WriteSome(bytes);
    }
    next_byte_ = std::max(next_byte_, StopSignals::Clock::now());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A byte reaches the far end once its last bit has crossed the line.
        next_byte_ += byte_time_;
        const auto wake = StopSignals::WaitUntil(-1, 0, next_byte_);
        if (wake == StopSignals::Wake::kStop) {
            return Result::kStopped;
        }
        const Result result = WriteSome(bytes.substr(i, 1));
        if (result != Result::kWritten) {
            return result;
        }
    }
    return Result::kWritten;
}

LineWriter::Result LineWriter::WriteSome(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return Result::kBlocked;
        }
        const auto wake =
            StopSignals::WaitUntil(fd_, POLLOUT, StopSignals::Clock::now() + kBlockedLimit);
        if (wake == StopSignals::Wake::kStop) {
            return Result::kStopped;
        }
        if (wake == StopSignals::Wake::kTimeout) {
            return Result::kBlocked;
        }
    }
    return Result::kWritten;
}

}  // namespace vprinter

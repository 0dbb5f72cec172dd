/*
 * Writes bytes to a descriptor, either all at once or one by one at the times pace_ gives. Both
 * ways end in WriteSome, which copes with partial writes and waits for room. A stop request
 * noticed during a wait ends the write with kStopped, and the remaining bytes are not sent.
 */
#include "line_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "stop_signals.h"

namespace vprinter {
namespace {

constexpr std::chrono::milliseconds kBlockedLimit{1000};
constexpr std::uint64_t kTicksPerSecond = 1000000;

}  // namespace

LineWriter::LineWriter(int fd, unsigned pace_baud) : fd_(fd), pace_(pace_baud, kTicksPerSecond) {}

LineWriter::Result LineWriter::Write(std::string_view bytes) {
    if (pace_.Speed() == 0) {
        return WriteSome(bytes);
    }
    // Bytes written now go out one after another, each after the one before it has crossed.
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(StopSignals::Clock::now() - started_)
            .count());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A byte reaches the far end once its last bit has crossed the line.
        const auto arrival = started_ + std::chrono::microseconds(pace_.Carry(1, now));
        const auto wake = StopSignals::WaitUntil(-1, 0, arrival);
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
        // The system may take only part of the bytes; the loop goes on with the rest.
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Errors other than a full descriptor are reported as kBlocked too, since waiting would
        // not clear them.
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return Result::kBlocked;
        }
        // The limit starts afresh with each wait, so a slow client that keeps reading is not cut
        // off.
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

#include "platform/serial_device.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <utility>

#include "common/system_failure.h"
#include "line/line_timing.h"
#include "platform/posix/terminal_calls.h"
#include "platform/posix/terminal_device.h"
#include "platform/system_clock.h"

namespace quorin::platform {

namespace {

constexpr std::u16string_view kDeviceFolder = u"/dev/";
// Longer names are no device a shop attaches; the bound keeps the check and the copy small.
constexpr size_t kMaximumDevicePathLength = 255;

// Device paths are ASCII: the kernel's and udev's names (by-id, by-path) never carry more.
std::u16string AsciiText(std::string_view text) { return std::u16string(text.begin(), text.end()); }

using line::kReadTimeoutMs;
using line::WireTimeMs;
using line::WriteBoundMs;

uint64_t MonotonicMs() { return SystemClock().NowMs(); }

// Milliseconds left until `deadline`, as poll takes them.
int RemainingMs(uint64_t deadline) {
    const uint64_t now = MonotonicMs();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// Gives the terminal back to others and closes it: the terminal may outlive this descriptor
// (other holders), so its exclusivity must not. Only for a terminal this driver made exclusive:
// TakeTerminal refuses one that was exclusive already.
void CloseDevice(TerminalCalls& calls, int fd) {
    calls.Control(fd, TIOCNXCL, nullptr);
    calls.Close(fd);
}

// The descriptor is non-blocking; poll gives reads and writes their time bounds.
class TerminalLine final : public line::PrinterLine {
public:
    TerminalLine(TerminalCalls& calls, int fd, uint32_t baudRate)
        : calls_(calls), fd_(fd), baudRate_(baudRate) {}
    TerminalLine(const TerminalLine&) = delete;
    TerminalLine& operator=(const TerminalLine&) = delete;
    ~TerminalLine() override { CloseDevice(calls_, fd_); }

    bool ReadByte(uint8_t& byte) override {
        const uint64_t deadline = MonotonicMs() + kReadTimeoutMs;
        for (;;) {
            pollfd waiting{fd_, POLLIN, 0};
            const int ready = calls_.Poll(&waiting, 1, RemainingMs(deadline));
            if (ready < 0 && errno != EINTR) RaiseReadFailure(errno);
            if (ready == 0) return false;
            if (ready > 0) {
                const ssize_t count = calls_.Read(fd_, &byte, 1);
                if (count == 1) return true;
                if (count == 0) {
                    // The far end hung up: poll reports the line ready at once from now on, so
                    // wait out the read timeout as a silent line would. The line is dead for
                    // good: a device that comes back is a new terminal.
                    broken_ = true;
                    PauseMs(RemainingMs(deadline));
                    return false;
                }
                if (errno != EAGAIN && errno != EINTR) RaiseReadFailure(errno);
            }
            if (RemainingMs(deadline) == 0) return false;
        }
    }

    // Done only once the output queue has drained too: a write returns as soon as the kernel
    // holds the bytes, long before a slow line has carried them.
    std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) override {
        const uint64_t deadline = MonotonicMs() + WriteBoundMs(bytes.size(), baudRate_);
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t count = calls_.Write(fd_, bytes.data() + written, bytes.size() - written);
            if (count > 0) {
                written += static_cast<size_t>(count);
                continue;
            }
            if (count < 0 && errno != EAGAIN && errno != EINTR) return WriteFailure(errno);
            const int remaining = RemainingMs(deadline);
            if (remaining == 0) return WriteFailure(ETIMEDOUT);
            pollfd waiting{fd_, POLLOUT, 0};
            if (calls_.Poll(&waiting, 1, remaining) < 0 && errno != EINTR) {
                return WriteFailure(errno);
            }
        }
        return Drain(deadline);
    }

    // A terminal whose device went away (an adapter pulled, the far side of a pseudo-terminal
    // closed) reports a hang-up to poll at once, with no byte taken.
    bool IsBroken() override {
        if (broken_) return true;
        pollfd looking{fd_, POLLIN, 0};
        if (calls_.Poll(&looking, 1, 0) > 0 && (looking.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            broken_ = true;
        }
        return broken_;
    }

private:
    SystemFailure WriteFailure(int code) {
        broken_ = true;
        return SystemFailure{SystemOperation::WritePort, {}, static_cast<uint32_t>(code)};
    }

    [[noreturn]] void RaiseReadFailure(int code) {
        broken_ = true;
        RaiseSystemFailure(SystemOperation::ReadPort, {}, static_cast<uint32_t>(code));
    }

    std::optional<SystemFailure> Drain(uint64_t deadline) {
        for (;;) {
            int queued = 0;
            if (calls_.Control(fd_, TIOCOUTQ, &queued) < 0) return WriteFailure(errno);
            if (queued <= 0) return std::nullopt;
            const int remaining = RemainingMs(deadline);
            if (remaining == 0) return WriteFailure(ETIMEDOUT);
            const auto lineTime = static_cast<int>(
                std::min<uint64_t>(WireTimeMs(static_cast<size_t>(queued), baudRate_),
                                   static_cast<uint64_t>(remaining)));
            PauseMs(std::max(lineTime, 1));
        }
    }

    void PauseMs(int ms) {
        if (ms > 0) calls_.Poll(nullptr, 0, ms);
    }

    TerminalCalls& calls_;
    int fd_;
    uint32_t baudRate_;
    bool broken_ = false;
};

constexpr std::array<std::pair<uint32_t, speed_t>, 9> kStandardSpeeds = {{
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

// A pseudo-terminal has no modem lines, nor have some USB adapters: their drivers refuse to set
// them with one of these, which leaves nothing to clear.
bool RefusedForWantOfModemLines(int code) { return code == EINVAL || code == ENOTTY; }

// Raw 8N1 without flow control at the given speed, built from nothing so no earlier user of the
// port can leave a setting behind; DTR and RTS low, as the Windows build leaves them (the kernel
// raises both when it opens a port, and a printer or a cable may act on them); then both buffers
// are emptied. Returns 0 or the errno.
int ConfigureLine(TerminalCalls& calls, int fd, uint32_t baudRate) {
    speed_t standard = B38400;
    bool isStandard = false;
    for (const auto& [rate, code] : kStandardSpeeds) {
        if (rate == baudRate) {
            standard = code;
            isStandard = true;
        }
    }
    termios line{};
    line.c_cflag = CS8 | CREAD | CLOCAL;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (cfsetispeed(&line, standard) < 0 || cfsetospeed(&line, standard) < 0) return errno;
    if (calls.SetAttributes(fd, line) < 0) return errno;
    if (!isStandard) {
        const int failure = ApplyCustomLineSpeed(calls, fd, baudRate);
        if (failure != 0) return failure;
    }
    int modemLines = TIOCM_DTR | TIOCM_RTS;
    if (calls.Control(fd, TIOCMBIC, &modemLines) < 0 && !RefusedForWantOfModemLines(errno)) {
        return errno;
    }
    if (calls.Flush(fd, TCIOFLUSH) < 0) return errno;
    return 0;
}

// Makes the terminal this driver's alone: the advisory lock, then the kernel's exclusive mode.
// Returns 0 or the errno of the refusal, EBUSY for a terminal another opener holds. TIOCEXCL
// keeps out every other opener but root, and root may open a terminal another program holds
// exclusively: its hold is asked for (TIOCGEXCL) and refused as busy, whoever asks, so that the
// driver never takes over a hold, nor clears it when it closes. The lock comes first so that a
// refused opener never touches the holder's exclusivity.
int TakeTerminal(TerminalCalls& calls, int fd) {
    // The lock's EWOULDBLOCK is what root meets where any other user is refused the open itself.
    if (calls.Lock(fd, LOCK_EX | LOCK_NB) < 0) return errno == EWOULDBLOCK ? EBUSY : errno;
    int heldExclusively = 0;
    if (calls.Control(fd, TIOCGEXCL, &heldExclusively) < 0) {
        // A kernel before Linux 3.8 cannot tell, nor can a user-mode emulator that does not pass
        // the request on (qemu answers ENOSYS): only root could have opened a held terminal.
        if (errno != ENOTTY && errno != EINVAL && errno != ENOSYS) return errno;
        heldExclusively = 0;
    }
    if (heldExclusively != 0) return EBUSY;
    if (calls.Control(fd, TIOCEXCL, nullptr) < 0) return errno;
    return 0;
}

}  // namespace

bool IsDevicePortName(std::u16string_view text) {
    if (text.size() <= kDeviceFolder.size() || text.size() > kMaximumDevicePathLength ||
        text.substr(0, kDeviceFolder.size()) != kDeviceFolder) {
        return false;
    }
    for (const char16_t unit : text) {
        if (unit <= u' ' || unit > u'~') return false;
    }
    // Under /dev/ means no step back out of it.
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(u'/', start), text.size());
        if (text.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

std::string SerialDevicePath(std::u16string_view comPort) {
    if (IsDevicePortName(comPort)) return std::string(comPort.begin(), comPort.end());
    constexpr std::u16string_view kPrefix = u"COM";
    if (comPort.size() <= kPrefix.size() || comPort.compare(0, kPrefix.size(), kPrefix) != 0) {
        return {};
    }
    uint64_t number = 0;
    for (size_t i = kPrefix.size(); i < comPort.size(); ++i) {
        const char16_t digit = comPort[i];
        if (digit < u'0' || digit > u'9' || number > 0xFFFFFFFFU) return {};
        number = number * 10 + static_cast<uint64_t>(digit - u'0');
    }
    if (number == 0) return {};
    return "/dev/ttyS" + std::to_string(number - 1);
}

std::unique_ptr<line::PrinterLine> OpenTerminalDevice(const std::string& devicePath,
                                                      uint32_t baudRate, TerminalCalls& calls) {
    const std::u16string device = AsciiText(devicePath);
    const int fd = calls.Open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) RaiseSystemFailure(SystemOperation::OpenPort, device, static_cast<uint32_t>(errno));
    if (const int refusal = TakeTerminal(calls, fd); refusal != 0) {
        calls.Close(fd);
        RaiseSystemFailure(SystemOperation::OpenPort, device, static_cast<uint32_t>(refusal));
    }
    const int failure = ConfigureLine(calls, fd, baudRate);
    if (failure != 0) {
        CloseDevice(calls, fd);
        RaiseSystemFailure(SystemOperation::SetUpPort, device, static_cast<uint32_t>(failure));
    }
    try {
        return std::make_unique<TerminalLine>(calls, fd, baudRate);
    } catch (...) {
        CloseDevice(calls, fd);
        throw;
    }
}

std::unique_ptr<line::PrinterLine> OpenSerialDevice(std::u16string_view comPort,
                                                    uint32_t baudRate) {
    const std::string path = SerialDevicePath(comPort);
    if (path.empty()) RaiseSystemFailure(SystemOperation::OpenPort, comPort, ENOENT);
    return OpenTerminalDevice(path, baudRate, SystemTerminalCalls());
}

}  // namespace quorin::platform

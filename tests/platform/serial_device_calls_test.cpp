// The POSIX port against a kernel played by the test: which system calls opening and closing a
// device makes, in which order, and what each refusal leads to.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/driver_error.h"
#include "common/unicode_text.h"
#include "platform/posix/terminal_device.h"

namespace quorin::testing {
namespace {

const std::string kDevice = "/dev/ttyUSB0";

// Keeps a log of the calls made of it by name and refuses those it is told to, with their errno.
class ScriptedKernel final : public platform::TerminalCalls {
public:
    static constexpr int kDescriptor = 7;

    std::vector<std::string> log;
    std::map<std::string, int> refusals;
    // What TIOCGEXCL reports: 1 for a terminal another opener made exclusive.
    int exclusiveMode = 0;

    int Open(const char* path, int) override {
        return Answer("open " + std::string(path), kDescriptor);
    }
    int Close(int fd) override { return Answer(Named("close", fd)); }
    int Lock(int fd, int operation) override {
        return Answer(Named(operation == (LOCK_EX | LOCK_NB) ? "flock exclusive" : "flock", fd));
    }
    int Control(int fd, unsigned long request, void* argument) override {
        switch (request) {
            case TIOCGEXCL:
                *static_cast<int*>(argument) = exclusiveMode;
                return Answer(Named("TIOCGEXCL", fd));
            case TIOCEXCL:
                return Answer(Named("TIOCEXCL", fd));
            case TIOCNXCL:
                return Answer(Named("TIOCNXCL", fd));
            case TIOCMBIC:
                return Answer(Named("TIOCMBIC " + ModemLines(argument), fd));
            case TIOCOUTQ:
                *static_cast<int*>(argument) = 0;
                return Answer(Named("TIOCOUTQ", fd));
            default:
                return Answer(Named(KernelLineRecordCall(request), fd));
        }
    }
    int SetAttributes(int fd, const termios& line) override {
        return Answer(Named(cfgetospeed(&line) == B9600 ? "tcsetattr 9600" : "tcsetattr", fd));
    }
    int Flush(int fd, int queues) override {
        return Answer(Named(queues == TCIOFLUSH ? "tcflush both" : "tcflush", fd));
    }
    // What a read returns when it is not refused: 0 is the end a hung-up terminal reads.
    ssize_t readResult = 1;
    // What poll reports on the descriptor (POLLHUP for a device that went away).
    short pollEvents = 0;

    ssize_t Read(int, void*, size_t) override { return Answer("read") == 0 ? readResult : -1; }
    ssize_t Write(int, const void*, size_t size) override {
        return Answer("write") == 0 ? static_cast<ssize_t>(size) : -1;
    }
    int Poll(pollfd* fds, nfds_t count, int) override {
        if (Answer("poll") < 0) return -1;
        if (count == 0) return 0;
        fds[0].revents = static_cast<short>(pollEvents | (fds[0].events & POLLIN));
        return 1;
    }

private:
    // The kernel's own line record, read and written for a speed without a Bnnn constant. Its
    // request numbers come from the kernel's headers, which clash with the C library's termios.
    static std::string KernelLineRecordCall(unsigned long request) {
        if (_IOC_TYPE(request) == 'T' && _IOC_NR(request) == 0x2A &&
            _IOC_DIR(request) == _IOC_READ) {
            return "TCGETS2";
        }
        if (_IOC_TYPE(request) == 'T' && _IOC_NR(request) == 0x2B &&
            _IOC_DIR(request) == _IOC_WRITE) {
            return "TCSETS2";
        }
        return "ioctl " + std::to_string(request);
    }

    // Every call but open names the descriptor it was made on, so one on another is told apart.
    static std::string Named(const std::string& call, int fd) {
        return fd == kDescriptor ? call : call + " on " + std::to_string(fd);
    }

    static std::string ModemLines(const void* argument) {
        const int lines = *static_cast<const int*>(argument);
        std::string named;
        if (lines & TIOCM_DTR) named += "DTR";
        if (lines & TIOCM_RTS) named += named.empty() ? "RTS" : "+RTS";
        if (lines & ~(TIOCM_DTR | TIOCM_RTS)) named += "+others";
        return named;
    }

    int Answer(const std::string& call, int success = 0) {
        log.push_back(call);
        const auto refusal = refusals.find(call.substr(0, call.find(' ')));
        if (refusal == refusals.end()) return success;
        errno = refusal->second;
        return -1;
    }
};

using Calls = std::vector<std::string>;

TEST(SerialDeviceCalls, OpeningSetsTheLineUpClearsDtrAndRtsThenEmptiesBothBuffers) {
    struct Case {
        uint32_t speed;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {9600,
         {"open /dev/ttyUSB0", "flock exclusive", "TIOCGEXCL", "TIOCEXCL", "tcsetattr 9600",
          "TIOCMBIC DTR+RTS", "tcflush both"}},
        // A speed without its own constant is set through the kernel's own line record.
        {14400,
         {"open /dev/ttyUSB0", "flock exclusive", "TIOCGEXCL", "TIOCEXCL", "tcsetattr", "TCGETS2",
          "TCSETS2", "TIOCMBIC DTR+RTS", "tcflush both"}},
    };
    for (const Case& c : cases) {
        ScriptedKernel kernel;
        auto port = platform::OpenTerminalDevice(kDevice, c.speed, kernel);
        EXPECT_EQ(kernel.log, c.calls) << c.speed << " baud";
        kernel.log.clear();
        port.reset();
        EXPECT_EQ(kernel.log, (Calls{"TIOCNXCL", "close"}))
            << "closing gives the terminal back to others first";
    }
}

// What each refusal of the kernel makes of the open: the message, and the calls made up to the
// end (nothing may be left open, nor exclusive).
TEST(SerialDeviceCalls, EachRefusalFailsTheOpenOrIsToleratedAsItShould) {
    struct Case {
        const char* call;
        int code;
        std::u16string message;  // empty: the port opens
        Calls calls;
    };
    const Calls setUp = {"open /dev/ttyUSB0", "flock exclusive", "TIOCGEXCL", "TIOCEXCL",
                         "tcsetattr 9600"};
    auto then = [&](Calls tail) {
        Calls all = setUp;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const std::vector<Case> cases = {
        // No modem lines to clear: a pseudo-terminal, or an adapter without them.
        {"TIOCMBIC", EINVAL, u"", then({"TIOCMBIC DTR+RTS", "tcflush both"})},
        {"TIOCMBIC", ENOTTY, u"", then({"TIOCMBIC DTR+RTS", "tcflush both"})},
        // Any other refusal is the device's failure, as a refused line set-up is.
        {"TIOCMBIC", EIO, u"Не удалось настроить /dev/ttyUSB0 (Linux 5)",
         then({"TIOCMBIC DTR+RTS", "TIOCNXCL", "close"})},
        {"TIOCMBIC", ENXIO, u"Не удалось настроить /dev/ttyUSB0 (Linux 6)",
         then({"TIOCMBIC DTR+RTS", "TIOCNXCL", "close"})},
        {"tcsetattr",
         EINVAL,
         u"Не удалось настроить /dev/ttyUSB0 (Linux 22)",
         {"open /dev/ttyUSB0", "flock exclusive", "TIOCGEXCL", "TIOCEXCL", "tcsetattr 9600",
          "TIOCNXCL", "close"}},
        {"tcflush", EIO, u"Не удалось настроить /dev/ttyUSB0 (Linux 5)",
         then({"TIOCMBIC DTR+RTS", "tcflush both", "TIOCNXCL", "close"})},
        {"open", ENOENT, u"Не удалось открыть /dev/ttyUSB0 (Linux 2)", {"open /dev/ttyUSB0"}},
        // Held by another opener: busy, whoever asks, and the holder's exclusivity is not touched;
        // a file that is no terminal at all is refused by its own code.
        {"flock",
         EWOULDBLOCK,
         u"Не удалось открыть /dev/ttyUSB0 (Linux 16)",
         {"open /dev/ttyUSB0", "flock exclusive", "close"}},
        {"TIOCEXCL",
         ENOTTY,
         u"Не удалось открыть /dev/ttyUSB0 (Linux 25)",
         {"open /dev/ttyUSB0", "flock exclusive", "TIOCGEXCL", "TIOCEXCL", "close"}},
        // A kernel before Linux 3.8, or an emulator that does not pass the request on, cannot
        // tell whether the terminal is held: it is taken.
        {"TIOCGEXCL", ENOTTY, u"", then({"TIOCMBIC DTR+RTS", "tcflush both"})},
        {"TIOCGEXCL", EINVAL, u"", then({"TIOCMBIC DTR+RTS", "tcflush both"})},
        {"TIOCGEXCL", ENOSYS, u"", then({"TIOCMBIC DTR+RTS", "tcflush both"})},
        // Any other refusal of the question refuses the open, and touches no exclusivity.
        {"TIOCGEXCL",
         EIO,
         u"Не удалось открыть /dev/ttyUSB0 (Linux 5)",
         {"open /dev/ttyUSB0", "flock exclusive", "TIOCGEXCL", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " refused with errno " + std::to_string(c.code));
        ScriptedKernel kernel;
        kernel.refusals[c.call] = c.code;
        std::unique_ptr<line::PrinterLine> port;
        std::u16string message;
        try {
            port = platform::OpenTerminalDevice(kDevice, 9600, kernel);
        } catch (const DriverError& error) {
            message = error.message();
        }
        EXPECT_EQ(Utf16ToUtf8ForDisplay(message), Utf16ToUtf8ForDisplay(c.message));
        EXPECT_EQ(port != nullptr, c.message.empty());
        EXPECT_EQ(kernel.log, c.calls);
    }
}

// A line is dead for good once the system refused a read or a write or the device hung up; the
// look before a call finds a hang-up that came while the line was idle.
TEST(SerialDeviceCalls, ALineIsBrokenOnceTheDeviceHungUpOrRefusedItsCalls) {
    enum class Use { kNothing, kRead, kWrite };
    const struct {
        const char* what;
        Use use;
        const char* refused;  // the call refused with EIO, or none
        ssize_t readResult;
        short pollEvents;
        bool broken;
    } cases[] = {
        {"a sound line read", Use::kRead, nullptr, 1, 0, false},
        {"a sound line written", Use::kWrite, nullptr, 1, 0, false},
        {"a hang-up while idle", Use::kNothing, nullptr, 1, POLLHUP, true},
        {"a refused read", Use::kRead, "read", 1, 0, true},
        {"a hung-up read", Use::kRead, nullptr, 0, 0, true},
        {"a refused write", Use::kWrite, "write", 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedKernel kernel;
        auto port = platform::OpenTerminalDevice(kDevice, 9600, kernel);
        kernel.pollEvents = c.pollEvents;
        kernel.readResult = c.readResult;
        if (c.refused != nullptr) kernel.refusals[c.refused] = EIO;
        uint8_t byte = 0;
        const uint8_t frame[] = {0x01, 0x02};
        try {
            if (c.use == Use::kRead) port->ReadByte(byte);
            if (c.use == Use::kWrite) {
                EXPECT_EQ(port->WriteAll(frame).has_value(), c.broken);
            }
        } catch (const DriverError& error) {
            EXPECT_EQ(error.message(), u"Ошибка чтения COM-порта (Linux 5)");
        }
        EXPECT_EQ(port->IsBroken(), c.broken);
    }
}

// Root opens a terminal another program holds exclusively where anyone else is refused: the
// driver asks, refuses it as busy and leaves the holder's exclusivity as it was.
TEST(SerialDeviceCalls, ATerminalAnotherProgramHoldsExclusivelyIsBusyAndKeepsItsHold) {
    ScriptedKernel kernel;
    kernel.exclusiveMode = 1;
    std::u16string message;
    try {
        platform::OpenTerminalDevice(kDevice, 9600, kernel);
        ADD_FAILURE() << "a terminal held exclusively was opened";
    } catch (const DriverError& error) {
        message = error.message();
    }
    EXPECT_EQ(Utf16ToUtf8ForDisplay(message), "Не удалось открыть /dev/ttyUSB0 (Linux 16)");
    EXPECT_EQ(kernel.log, (Calls{"open /dev/ttyUSB0", "flock exclusive", "TIOCGEXCL", "close"}))
        << "neither TIOCEXCL nor TIOCNXCL on a hold of another";
}

}  // namespace
}  // namespace quorin::testing

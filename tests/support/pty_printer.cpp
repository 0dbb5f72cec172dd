/*
 * Puts a virtual printer behind a pseudo-terminal, so port code that opens the slave device meets
 * it as a serial line. The constructor prepares the terminal and a wake pipe, Start runs a thread
 * that passes requests from the master to the printer and writes its answers back, and Stop wakes
 * and joins that thread. The printer is shared with the thread without a lock. PtyLinkServices
 * turns port names into such devices.
 */
#include "support/pty_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/driver_error.h"
#include "common/messages.h"
#include "common/system_failure.h"
#include "platform/posix/terminal_device.h"

namespace quorin::testing {

namespace {

// One write may take only part of the bytes, so the loop drops what went and offers the rest: 10
// bytes with 4 taken leaves 6 for the next turn. A signal just repeats the turn.
void WriteFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            ADD_FAILURE() << "pseudo-terminal write failed: " << std::strerror(errno);
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(count));
    }
}

}  // namespace

PtyPrinter::PtyPrinter(VirtualPrinter& printer) : printer_(printer) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return;
    }
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof(name)) != 0) {
        ADD_FAILURE() << "no pseudo-terminal name: " << std::strerror(errno);
        return;
    }
    devicePath_ = name;
    keeper_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw from the start, so bytes waiting before the driver configures the line are neither
    // echoed nor edited.
    termios raw{};
    if (keeper_ < 0 || tcgetattr(keeper_, &raw) != 0) {
        ADD_FAILURE() << "pseudo-terminal slave: " << std::strerror(errno);
        return;
    }
    cfmakeraw(&raw);
    if (tcsetattr(keeper_, TCSANOW, &raw) != 0 || pipe2(wakePipe_, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pseudo-terminal setup: " << std::strerror(errno);
        return;
    }
    // Set last, so after any earlier return Start does nothing.
    ready_ = true;
}

PtyPrinter::~PtyPrinter() {
    // The thread has to be joined before the descriptors close, or it would poll closed or reused
    // numbers.
    Stop();
    for (int fd : {keeper_, master_, wakePipe_[0], wakePipe_[1]}) {
        if (fd >= 0) close(fd);
    }
}

void PtyPrinter::WriteToHost(std::string_view bytes) { WriteFully(master_, bytes); }

void PtyPrinter::Start() {
    if (ready_ && !server_.joinable()) server_ = std::thread([this] { Serve(); });
}

void PtyPrinter::Stop() {
    if (!server_.joinable()) return;
    // The thread waits in poll with no time limit; this byte makes it return even when the line is
    // quiet.
    WriteFully(wakePipe_[1], "x");
    server_.join();
}

void PtyPrinter::Serve() {
    for (;;) {
        pollfd watched[2] = {{master_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            ADD_FAILURE() << "pseudo-terminal poll failed: " << std::strerror(errno);
            return;
        }
        // Looked at before the master, so a stop wins over request bytes still waiting.
        if (watched[1].revents != 0) return;
        if (watched[0].revents == 0) continue;
        char buffer[600];
        const ssize_t count = read(master_, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            ADD_FAILURE() << "pseudo-terminal read failed: " << std::strerror(errno);
            return;
        }
        // A read may end in the middle of a frame; the printer's reader joins the pieces. Time 0
        // will do, because TakeAllPending hands over replies whatever their due time.
        printer_.Receive(std::string_view(buffer, static_cast<size_t>(count)), 0);
        WriteFully(master_, printer_.TakeAllPending());
    }
}

std::unique_ptr<line::PrinterLine> PtyLinkServices::OpenLine(std::u16string_view comPort,
                                                             uint32_t baudRate) {
    const auto found = devicePaths_.find(comPort);
    if (found == devicePaths_.end()) {
        RaiseSystemFailure(SystemOperation::OpenPort, comPort, ENOENT);
    }
    return platform::OpenTerminalDevice(found->second, baudRate);
}

platform::TickClock& PtyLinkServices::Clock() { return line::SystemLinkServices().Clock(); }

bool IsBusyPortMessage(const std::string& devicePath, const std::u16string& message) {
    // Widened byte by byte, which holds for ASCII paths such as /dev/pts/3.
    const std::u16string device(devicePath.begin(), devicePath.end());
    return message == messages::PortOpenFailed(device, EBUSY);
}

}  // namespace quorin::testing

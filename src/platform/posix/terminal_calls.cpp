/*
 * Passes each call straight to the system and keeps no state, so one shared object serves the
 * whole process; nothing is retried, and EINTR or a short transfer reaches the caller.
 */
#include "platform/posix/terminal_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quorin::platform {

namespace {

class SystemCalls final : public TerminalCalls {
public:
    int Open(const char* path, int flags) override { return open(path, flags); }
    int Close(int fd) override { return close(fd); }
    int Lock(int fd, int operation) override { return flock(fd, operation); }
    int Control(int fd, unsigned long request, void* argument) override {
        return ioctl(fd, request, argument);
    }
    int SetAttributes(int fd, const termios& line) override {
        // tcsetattr succeeds if any of the changes took, so only reading the settings back proves
        // they all did.
        return tcsetattr(fd, TCSANOW, &line);
    }
    int Flush(int fd, int queues) override { return tcflush(fd, queues); }
    ssize_t Read(int fd, void* buffer, size_t size) override { return read(fd, buffer, size); }
    ssize_t Write(int fd, const void* buffer, size_t size) override {
        return write(fd, buffer, size);
    }
    int Poll(pollfd* descriptors, nfds_t count, int timeoutMs) override {
        return poll(descriptors, count, timeoutMs);
    }
};

}  // namespace

TerminalCalls& SystemTerminalCalls() {
    // Built on the first call, and only once even when several threads make it together.
    static SystemCalls calls;
    return calls;
}

}  // namespace quorin::platform

#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>

// Declared, not included: the kernel's termios2, which custom speeds need, clashes with the C
// library's <termios.h>.
struct termios;

namespace quorin::platform {

// The system calls a serial device is opened, set up, read, written and closed with. The port
// makes every one of them through here, so that a test can play the kernel: which calls come, in
// which order, and what the kernel refuses. Each returns what its system call returns and leaves
// errno as the call does.
class TerminalCalls {
public:
    virtual ~TerminalCalls() = default;
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Lock(int fd, int operation) = 0;                             // flock
    virtual int Control(int fd, unsigned long request, void* argument) = 0;  // ioctl
    virtual int SetAttributes(int fd, const termios& line) = 0;              // tcsetattr, at once
    virtual int Flush(int fd, int queues) = 0;                               // tcflush
    virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    virtual ssize_t Write(int fd, const void* buffer, size_t size) = 0;
    virtual int Poll(pollfd* descriptors, nfds_t count, int timeoutMs) = 0;
};

// The kernel's own.
TerminalCalls& SystemTerminalCalls();

}  // namespace quorin::platform

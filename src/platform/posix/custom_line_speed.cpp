// Kept apart: the kernel's termios2 declarations clash with the C library's <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <errno.h>

#include "platform/posix/terminal_device.h"

namespace quorin::platform {

int ApplyCustomLineSpeed(TerminalCalls& calls, int fd, uint32_t baudRate) {
    struct termios2 line {};
    if (calls.Control(fd, TCGETS2, &line) < 0) return errno;
    line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = baudRate;
    line.c_ospeed = baudRate;
    if (calls.Control(fd, TCSETS2, &line) < 0) return errno;
    return 0;
}

}  // namespace quorin::platform

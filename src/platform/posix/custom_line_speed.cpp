// Kept apart: the kernel's termios2 declarations clash with the C library's <termios.h>.
#include <asm/termbits.h>
#include <errno.h>
#include <sys/ioctl.h>

#include "platform/posix/serial_device.h"

namespace quorin::platform {

int ApplyCustomLineSpeed(int fd, uint32_t baudRate) {
    struct termios2 line {};
    if (ioctl(fd, TCGETS2, &line) < 0) return errno;
    line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = baudRate;
    line.c_ospeed = baudRate;
    if (ioctl(fd, TCSETS2, &line) < 0) return errno;
    return 0;
}

}  // namespace quorin::platform

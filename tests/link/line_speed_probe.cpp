// Kept apart: the kernel's termios2 declarations clash with the C library's <termios.h>.
#include "line_speed_probe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace quorin::testing {

uint32_t ReadLineSpeed(int fd) {
    struct termios2 line {};
    if (ioctl(fd, TCGETS2, &line) < 0) return 0;
    return line.c_ospeed;
}

}  // namespace quorin::testing

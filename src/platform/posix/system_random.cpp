#include "platform/posix/system_random.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quorin::platform {

namespace {

// Never block: early in a boot the kernel's pool may not be ready, and a receipt must not wait
// for it.
constexpr unsigned kGetRandomNonBlocking = 0x0001;

// The C library's getrandom() wrapper came with glibc 2.25, above the library's floor: the
// system call is made directly. Returns the bytes filled before the source failed.
size_t FillFromGetRandom(std::byte* bytes, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        const long count =
            syscall(SYS_getrandom, bytes + filled, size - filled, kGetRandomNonBlocking);
        if (count > 0) {
            filled += static_cast<size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            // ENOSYS on old kernels, EAGAIN before the pool is ready, EPERM under seccomp; a
            // seccomp filter may also answer 0, which would never move on.
            break;
        }
    }
    return filled;
}

size_t FillFromDevice(std::byte* bytes, size_t size) {
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return 0;
    size_t filled = 0;
    while (filled < size) {
        const ssize_t count = read(fd, bytes + filled, size - filled);
        if (count > 0) {
            filled += static_cast<size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    return filled;
}

// splitmix64's finaliser: every input bit reaches every output bit.
uint64_t Mix(uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

void FillFromClock(std::byte* bytes, size_t size) {
    static int addressOfThisLibrary;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t state =
        static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
    clock_gettime(CLOCK_REALTIME, &now);
    state ^= Mix(static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(getpid()));
    state ^=
        Mix(reinterpret_cast<uintptr_t>(&addressOfThisLibrary) ^ reinterpret_cast<uintptr_t>(&now));
    for (size_t at = 0; at < size; at += sizeof(uint64_t)) {
        state = Mix(state);
        std::memcpy(bytes + at, &state, std::min(sizeof(state), size - at));
    }
}

}  // namespace

void FillWithSystemRandom(std::span<std::byte> bytes) {
    size_t filled = FillFromGetRandom(bytes.data(), bytes.size());
    if (filled < bytes.size()) {
        filled += FillFromDevice(bytes.data() + filled, bytes.size() - filled);
    }
    if (filled < bytes.size()) FillFromClock(bytes.data() + filled, bytes.size() - filled);
}

unsigned long NonZeroRandomSalt() {
    unsigned long salt = 0;
    while (salt == 0) FillWithSystemRandom(std::as_writable_bytes(std::span(&salt, 1)));
    return salt;
}

}  // namespace quorin::platform

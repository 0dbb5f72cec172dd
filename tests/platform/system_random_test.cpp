#include "platform/posix/system_random.h"

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <set>

namespace quorin::testing {
namespace {

TEST(SystemRandom, FillsEveryByteAndNeverRepeatsItself) {
    // An odd length, so a source that fills whole words only would leave a tail behind.
    std::array<std::byte, 37> first{}, second{};
    platform::FillWithSystemRandom(first);
    platform::FillWithSystemRandom(second);
    EXPECT_NE(first, second);
    // The last four bytes all zero once in four billion draws, a tail left unfilled every time.
    EXPECT_TRUE(first[33] != std::byte{0} || first[34] != std::byte{0} ||
                first[35] != std::byte{0} || first[36] != std::byte{0});
}

TEST(SystemRandom, SaltsAreNeverZeroAndDifferFromParserToParser) {
    std::set<unsigned long> salts;
    for (int parser = 0; parser < 16; ++parser) {
        const unsigned long salt = platform::NonZeroRandomSalt();
        EXPECT_NE(salt, 0UL);
        salts.insert(salt);
    }
    EXPECT_EQ(salts.size(), 16U);
}

// Exit codes of the child below.
constexpr int kFilled = 0;
constexpr int kNoFilter = 77;
constexpr int kUnfilled = 1;

// In a child process, a seccomp filter makes getrandom answer 0 bytes, as a sandbox may: the
// fill must move on to the next source rather than ask again for ever. A child that hangs is
// ended by its alarm.
TEST(SystemRandom, AGetrandomThatAnswersNothingFallsThroughToTheNextSource) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        sock_filter rules[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            _exit(kNoFilter);
        }
        std::array<std::byte, 8> probe{};
        if (syscall(SYS_getrandom, probe.data(), probe.size(), 0) != 0) _exit(kNoFilter);
        std::array<std::byte, 37> bytes{};
        platform::FillWithSystemRandom(bytes);
        const bool tailFilled = bytes[33] != std::byte{0} || bytes[34] != std::byte{0} ||
                                bytes[35] != std::byte{0} || bytes[36] != std::byte{0};
        _exit(tailFilled ? kFilled : kUnfilled);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter) {
        GTEST_SKIP() << "this system (or emulator) takes no seccomp filter";
    }
    ASSERT_FALSE(WIFSIGNALED(status))
        << "the fill never returned (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), kFilled);
}

}  // namespace
}  // namespace quorin::testing

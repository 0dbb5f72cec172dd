#include "platform/posix/system_random.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorin::testing

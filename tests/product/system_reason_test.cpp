/*
 * Checks how SystemReason words a failure: a known code gets the tool's own phrase with the
 * platform and number, in the chosen language.
 */
#include "system_reason.h"

#include <gtest/gtest.h>

namespace quorin::hostcli {
namespace {

// product_tests run on Linux: errno values.
TEST(SystemReason, WordsTheCommonCodesInTheToolsLanguageAndLeavesTheRestToTheSystem) {
    EXPECT_EQ(SystemReason({2, "No such file or directory"}, kEnglishWords),
              "no such file (Linux 2)");
    EXPECT_EQ(SystemReason({2, "No such file or directory"}, kRussianWords),
              "нет такого файла (Linux 2)");
    EXPECT_EQ(SystemReason({13, "Permission denied"}, kRussianWords),
              "нет прав на чтение (Linux 13)");
    // Code 21 has no phrase of the tool's, so the system's text comes through unchanged and
    // without a number, even in Russian.
    EXPECT_EQ(SystemReason({21, "Is a directory"}, kRussianWords), "Is a directory");
    EXPECT_EQ(SystemReason({0, "undefined symbol: x"}, kEnglishWords), "undefined symbol: x");
}

}  // namespace
}  // namespace quorin::hostcli

#include "document/print_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorin {
namespace {

// Writes `data` as one command the way the compiler does: room first, then the bytes in place.
void Write(PrintJob& job, int32_t command, const std::string& data) {
    char* out = job.StartCommand(data.size());
    std::memcpy(out, data.data(), data.size());
    job.FinishCommand(command, out + data.size());
}

TEST(PrintJob, CommandsWrittenInPlaceKeepTheirDataAsTheJobGrowsPastItsRoom) {
    // A little room reserved, then commands of every size up to several steps of room at once:
    // each command's data must survive every move of the buffer behind it.
    PrintJob job;
    job.Reserve(2, 16);
    std::vector<std::string> written;
    for (size_t size : {0u, 1u, 15u, 16u, 17u, 70'000u, 3u, 200'000u, 0u, 65'536u, 9u}) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>('a' + (written.size() + i) % 26);
        Write(job, static_cast<int32_t>(written.size()), data);
        written.push_back(data);
    }
    ASSERT_EQ(job.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(job[i].command, static_cast<int32_t>(i));
        EXPECT_EQ(job[i].data, written[i]) << "command " << i;
    }
}

TEST(PrintJob, WhatAnUnfinishedCommandWroteIsWrittenOver) {
    PrintJob job{{1, "first"}};
    char* out = job.StartCommand(100);
    std::memset(out, 'x', 100);  // a command that failed half way and was never finished
    Write(job, 2, "second");
    EXPECT_EQ(job, (PrintJob{{1, "first"}, {2, "second"}}));
}

}  // namespace
}  // namespace quorin

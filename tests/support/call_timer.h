#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace quorin::testing {

// How long a call against a real port or server took: measured for the test's report, never
// asserted beyond a bound the driver promises.
class CallTimer {
public:
    double Ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Writes the time of a call that made its line again into the test's output and its XML record.
inline void ReportHealedCall(const char* scenario, double ms) {
    ::testing::Test::RecordProperty("healed_call_ms", std::to_string(ms));
    std::printf("healed call (%s): %.1f ms\n", scenario, ms);
}

}  // namespace quorin::testing

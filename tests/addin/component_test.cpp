#include <gtest/gtest.h>

#include "addin/add_in.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

TEST(Component, ReportsThirteenMethods) {
    AddIn component(nullptr);
    EXPECT_EQ(component.GetNMethods(), 13);
}

}  // namespace
}  // namespace quorin

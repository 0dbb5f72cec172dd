#include "settings/driver_settings.h"

#include "common/driver_error.h"
#include "common/messages.h"

namespace quorin {

namespace {
constexpr uint32_t kMinimumFeedBeforeCut = 7;
}

void CheckCutterFeed(const DriverSettings& settings) {
    if (settings.CutPaper && settings.FeedLines < kMinimumFeedBeforeCut) {
        throw DriverError(messages::kCutNeedsFeed);
    }
}

}  // namespace quorin

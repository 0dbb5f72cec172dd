#include "settings/driver_settings.h"

#include "common/driver_error.h"

namespace quorin {

namespace {
constexpr uint32_t kMinimumFeedBeforeCut = 7;
}

void CheckCutterFeed(const DriverSettings& settings) {
    if (settings.CutPaper && settings.FeedLines < kMinimumFeedBeforeCut) {
        throw DriverError(u"Для отрезки установите протяжку не менее 7 строк");
    }
}

}  // namespace quorin

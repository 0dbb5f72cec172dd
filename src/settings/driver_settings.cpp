/*
 * Fills a new record by passing every table default through ApplySetting, so defaults meet the
 * same checks as other values, and rejects a cutter with too little feed.
 */
#include "settings/driver_settings.h"

#include "common/driver_error.h"
#include "common/messages.h"
#include "settings/setting_table.h"
#include "settings/setting_validation.h"

namespace quorin {

namespace {
constexpr uint32_t kMinimumFeedBeforeCut = 7;
}

DriverSettings::DriverSettings() {
    for (const SettingRow& row : SettingTable()) ApplySetting(*this, row.name, row.defaultText);
}

void CheckCutterFeed(const DriverSettings& settings) {
    // With the cutter on, 7 lines pass and 6 throw; with it off, any count passes.
    if (settings.CutPaper && settings.FeedLines < kMinimumFeedBeforeCut) {
        throw DriverError(messages::kCutNeedsFeed);
    }
}

}  // namespace quorin

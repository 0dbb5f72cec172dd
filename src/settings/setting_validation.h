#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/driver_settings.h"

namespace quorin {

// Checks a value given as text against the rules of the named setting and stores it in canonical
// form; a rejected value raises DriverError and leaves the record as it was. Names other than the
// five settings change nothing.
void ApplySetting(DriverSettings& settings, std::u16string_view name, std::u16string_view value);

// 1 to 6 ASCII digits within [minimum, maximum]; the messages quote the text as passed, cut as
// messages::QuotedValue cuts it.
uint32_t ParseSettingNumber(std::u16string_view text, uint32_t minimum, uint32_t maximum);

// True when the name is exactly one of the five setting names (case-sensitive).
bool IsSettingName(std::u16string_view name);

}  // namespace quorin

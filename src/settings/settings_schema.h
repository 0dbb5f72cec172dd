#pragma once

#include <string>

namespace quorin {

// The settings description handed to the host's settings form; `russian` picks the captions.
std::u16string BuildSettingsSchema(bool russian);

}  // namespace quorin

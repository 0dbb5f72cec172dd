#pragma once

#include <cstdint>

namespace quorin {

// Printer commands the link sends of its own accord; documents add text lines and barcodes.
constexpr int32_t kStatusCommand = 45;
constexpr int32_t kReadParameterCommand = 255;
constexpr int32_t kModelNameCommand = 90;
constexpr int32_t kErrorTextCommand = 100;
constexpr int32_t kFeedCommand = 44;
constexpr int32_t kCutCommand = 46;

}  // namespace quorin

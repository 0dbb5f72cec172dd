#pragma once

#include <cstdint>
#include <string_view>

#include "host_words.h"

namespace quorin::hostcli {

// The name of a printer command the driver sends, in the tool's words ("status" for 45); the
// words for an unknown command for any other number.
std::string_view PrinterCommandName(int32_t command, const Words& words);

}  // namespace quorin::hostcli

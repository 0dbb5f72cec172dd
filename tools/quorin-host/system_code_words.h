#pragma once

#include <cstdint>
#include <string_view>

#include "host_words.h"

namespace quorin::hostcli {

// The tool's words for a code of `system` ("Linux", "Windows"), or null for a code it has none
// for: one table for what a port or a serial server meets, one for a document or library file.
std::string_view Words::*PortCodeWord(std::u16string_view system, uint32_t code);
std::string_view Words::*FileCodeWord(std::u16string_view system, uint32_t code);

}  // namespace quorin::hostcli

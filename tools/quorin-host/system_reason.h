#pragma once

#include <string>

#include "host_system.h"
#include "host_words.h"

namespace quorin::hostcli {

// Why the system refused a file, in the tool's language for the common codes ("no such file
// (Linux 2)"); the system's own words, in its language, for the others.
std::string SystemReason(const SystemRefusal& refusal, const Words& words);

}  // namespace quorin::hostcli

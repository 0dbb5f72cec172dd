#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/system_failure.h"
#include "host_words.h"

namespace quorin::hostcli {

// A process that has a port's device open.
struct PortHolder {
    // The name the system keeps for the process, as raw bytes (on Linux at most 15, cut anywhere).
    std::string program;
    int64_t pid = 0;
};

// "ModemManager (pid 812), brltty (pid 903)" in the words of the language. A name is shown with
// control characters and bytes that are not UTF-8 as '?': any process can name itself, and the
// technician's terminal must not take its name for commands.
std::string NameHolders(const std::vector<PortHolder>& holders, const Words& words);

// The add-in hands over nothing but its message: the refusal behind a message that says a port
// could not be opened, recognised by the catalogue's own text for it. Nothing for any other
// message.
std::optional<SystemFailure> PortOpenRefusal(std::u16string_view message);

}  // namespace quorin::hostcli

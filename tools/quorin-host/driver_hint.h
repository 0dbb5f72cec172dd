#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host_command_line.h"
#include "host_words.h"

namespace quorin::hostcli {

// The driver's messages are the host's contract and stay as they are; beside one the technician
// gets a line of plain words, in the tool's language, made from the message and the run.

// The line the run addresses: the port and speed it gives the driver, else the driver's defaults.
struct RunLine {
    std::string port;
    std::string baud;
};
RunLine LineOfRun(const HostRequest& request);

// The plain words for a driver message after `step` (a method, or the diagnostics' own step):
// a printer that did not answer, with the command's number and name; else what the system's
// code at the end of the message means. Empty when there is nothing to add.
std::string DriverHint(std::string_view step, std::u16string_view message, const RunLine& line,
                       const Words& words);

// What a setting takes, for a value the driver refused: its name and accepted forms or range.
// Empty for a name the driver does not have.
std::string SettingHint(std::u16string_view settingName, const Words& words);

// The printer command a message names in its wire form ("002=" is 45); nothing for other text.
std::optional<uint16_t> WireCommand(std::u16string_view wireForm);

}  // namespace quorin::hostcli

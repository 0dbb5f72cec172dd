#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host_words.h"

namespace quorin::hostcli {

// The whole program after the system's entry point: `arguments` without the program name, UTF-8.
int RunHost(const std::vector<std::string>& arguments);

// A line of the program's result on standard output.
void Say(std::string_view line);
// A line about a failure on standard error, after the program's name.
void Complain(std::string_view line);
// After a driver message: its plain words as a line of their own; nothing when there are none.
void ComplainHint(std::string_view hint, const Words& words);

}  // namespace quorin::hostcli

#pragma once

#include <string>
#include <vector>

namespace quorin::hostcli {

// The whole program after the system's entry point: `arguments` without the program name, UTF-8.
int RunHost(const std::vector<std::string>& arguments);

}  // namespace quorin::hostcli

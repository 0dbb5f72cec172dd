#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "busy_port.h"

namespace quorin::hostcli {

// The processes of the process tree at `procRoot` (a /proc; a folder shaped like one in tests)
// other than `ownPid` that have the character device at `devicePath` open, in the order of their
// pids. The device is matched by its number, so a port named through a link (/dev/serial/by-id/…)
// finds the holders of the node it leads to. Processes whose descriptors cannot be read (another
// user's, without root) or that end during the search are passed over; a path that is no
// character device has no holders.
std::vector<PortHolder> FindDeviceHolders(const std::string& procRoot,
                                          const std::string& devicePath, int64_t ownPid);

}  // namespace quorin::hostcli

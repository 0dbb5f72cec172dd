#pragma once

#include <string>

#include "common/system_failure.h"
#include "host_command_line.h"
#include "host_words.h"

namespace quorin::hostcli {

// The technician's commands that talk to the printer through the driver's own printer link
// rather than through the add-in: they see the line, which the add-in never shows. Each returns
// the program's exit status.

// Every port at every speed, fastest first: one status command and a short wait each.
int ScanForPrinters(const HostRequest& request, const Words& words);

// The status bytes in plain words; kExitSuccess only when the printer is ready to print.
int ShowPrinterStatus(const HostRequest& request, const Words& words);

// The device test and printing as the add-in does them, with every frame shown.
int TraceDeviceTest(const HostRequest& request, const Words& words);
int TracePrint(const HostRequest& request, const Words& words, const std::u16string& document);

// After a failure report: when the driver could not open a port because it is busy, a line that
// names the processes holding it, where the system can tell.
void ComplainOfPortHolders(const SystemFailure& failure, const Words& words);

}  // namespace quorin::hostcli

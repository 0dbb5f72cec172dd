#pragma once

// The few operating-system services the host program needs; one source file per system.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "busy_port.h"
#include "line/printer_line.h"

namespace quorin::hostcli {

// A refusal of the system: its code (errno, GetLastError) and its own words, which are in the
// system's language; SystemReason in system_reason.h words the common codes in the tool's.
struct SystemRefusal {
    uint32_t code = 0;
    std::string text;
};

// Paths and messages are UTF-8 on both systems.
void* OpenSharedLibrary(const std::string& path, SystemRefusal& refusal);
void* FindExport(void* library, const char* name);
void CloseSharedLibrary(void* library);

// The folder of the running program, where the add-in is looked for by default.
std::string ExecutableDirectory();
std::string JoinPath(const std::string& folder, const std::string& name);
// The names of the entries of a folder, in no order; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

enum class FileRead { kDone, kCannotRead, kNotRegularFile, kTooLarge };

// Reads a regular file of at most `maxBytes` bytes. A directory, a pipe or a device is refused
// without waiting on it or reading from it, and a file over the limit without reading it whole.
// `refusal` holds the system's reason for kCannotRead.
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes,
                         SystemRefusal& refusal);

// UTF-8 text for the terminal, whatever the console's own code page.
void WriteOutput(std::string_view text);
void WriteError(std::string_view text);

// From now on an interruption (Ctrl-C, a closed terminal, a stop request) writes `message` and
// ends the program at once with `exitStatus`; nothing is left to report a success.
void ExitOnInterruption(std::string message, int exitStatus);

// The serial ports the system has, in a natural order: COMn names on Windows, device paths on
// Linux.
std::vector<std::string> SystemSerialPorts();

// Opens a port by the name a technician gives: COMn as the driver does, or on Linux a device
// path. Raises the driver's port errors.
std::unique_ptr<line::PrinterLine> OpenNamedPort(const std::string& name, uint32_t baudRate);

enum class PortTrouble { kAbsent, kBusy, kOther };
PortTrouble ClassifyPortFailure(uint32_t systemCode);

// The other processes that have open the port the driver names in its failures (the device file
// on Linux), in the order of their pids. Empty where the system offers no such list to a program
// (Windows) and when none can be named.
std::vector<PortHolder> PortHolders(const std::string& port);

}  // namespace quorin::hostcli

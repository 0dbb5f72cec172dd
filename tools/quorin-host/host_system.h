#pragma once

// The few operating-system services the host program needs; one source file per system.

#include <string>
#include <string_view>

namespace quorin::hostcli {

// Paths and messages are UTF-8 on both systems.
void* OpenSharedLibrary(const std::string& path, std::string& error);
void* FindExport(void* library, const char* name);
void CloseSharedLibrary(void* library);

// The folder of the running program, where the add-in is looked for by default.
std::string ExecutableDirectory();
std::string JoinPath(const std::string& folder, const std::string& name);

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// UTF-8 text for the terminal, whatever the console's own code page.
void WriteOutput(std::string_view text);
void WriteError(std::string_view text);

}  // namespace quorin::hostcli

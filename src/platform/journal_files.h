#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::platform {

// The user's own folders, from the environment: where the journal's configuration lives and
// where the journal goes unless the configuration names a folder. Empty when the environment
// names neither (no home, no local application data).
struct UserFolders {
    std::string configuration;
    std::string journal;
};

// What the journal asks of the file system and the process, behind which tests put a disk that
// fills up or loses files. Paths are UTF-8; every failure is the system's own code (errno,
// GetLastError), 0 meaning done.
class JournalFiles {
public:
    virtual ~JournalFiles() = default;

    virtual UserFolders Folders() = 0;
    // Makes the folder and those above it that are missing.
    virtual uint32_t MakeFolders(const std::string& folder) = 0;
    // Adds `bytes` at the end of the file, creating it when missing, in one write the system
    // does not mix with another process's appends. The file is open only for the call.
    virtual uint32_t Append(const std::string& path, std::string_view bytes) = 0;
    // Replaces the file's content with `bytes` (through a temporary file renamed into place).
    virtual uint32_t Replace(const std::string& path, std::string_view bytes) = 0;
    virtual uint32_t Remove(const std::string& path) = 0;
    // The file's whole content when it is a regular file of at most `limit` bytes.
    virtual std::optional<std::string> Read(const std::string& path, size_t limit) = 0;
    virtual std::optional<uint64_t> Size(const std::string& path) = 0;
    // The names (not paths) of the regular files in the folder; empty when it cannot be read.
    virtual std::vector<std::string> List(const std::string& folder) = 0;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual uint64_t WallClockMs() = 0;
    virtual uint32_t ProcessId() = 0;
};

// What separates a folder from a name inside it on this system.
extern const char kPathSeparator;

std::string JoinPath(std::string_view folder, std::string_view name);

// The operating system's files.
JournalFiles& SystemJournalFiles();

}  // namespace quorin::platform

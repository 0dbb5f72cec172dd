#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "journal/journal_settings.h"
#include "platform/journal_files.h"

namespace quorin::journal {

// Journal files are named by the moment they were started and the process that writes them, so
// two processes never share one: zorm-20270103-152139-p4242-001.journal.
constexpr std::string_view kJournalFilePrefix = "zorm-";
constexpr std::string_view kJournalFileSuffix = ".journal";

bool IsJournalFileName(std::string_view name);

// One process's journal file in a folder, shared by all its components: each block of records is
// appended whole under a lock, a new file is started when the block would take the current one
// past the size limit, and the oldest files of the folder go once there are more than the
// settings allow.
class JournalFolder {
public:
    explicit JournalFolder(platform::JournalFiles& files) : files_(files) {}

    // 0, or the system's code when the block could not be written.
    uint32_t Append(const JournalSettings& settings, std::string_view block);

private:
    uint32_t StartFile(const JournalSettings& settings);
    void RemoveOldest(const JournalSettings& settings);

    platform::JournalFiles& files_;
    std::mutex mutex_;
    std::string folder_;
    std::string current_;
    uint64_t size_ = 0;
    uint32_t started_ = 0;
};

// The process's own, on the system's files.
JournalFolder& ProcessJournalFolder();

}  // namespace quorin::journal

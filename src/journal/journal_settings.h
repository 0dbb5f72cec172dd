#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/journal_files.h"

namespace quorin::journal {

// The journal's configuration for this computer and user. The file exists only while the journal
// is on; `quorin-host journal on` writes it and `journal off` removes it.
struct JournalSettings {
    static constexpr uint64_t kDefaultFileBytes = 4 * 1024 * 1024;
    static constexpr uint32_t kDefaultFiles = 8;
    static constexpr uint64_t kMinFileBytes = 64 * 1024;
    static constexpr uint64_t kMaxFileBytes = 1024ULL * 1024 * 1024;
    static constexpr uint32_t kMaxFiles = 1000;

    std::string folder;  // empty: the user's journal folder
    uint64_t fileBytes = kDefaultFileBytes;
    uint32_t files = kDefaultFiles;
    bool wholeDocuments = false;
};

// The configuration file's name in the user's configuration folder.
constexpr std::string_view kSettingsFileName = "journal.conf";

// The file's lines: `key = value`, `#` comments. Unknown keys and values out of range keep their
// defaults, so a hand-edited file never switches the journal off by accident.
JournalSettings ParseJournalSettings(std::string_view text);
std::string FormatJournalSettings(const JournalSettings& settings);

// Where the configuration file is; empty when the environment names no configuration folder.
std::string SettingsPath(platform::JournalFiles& files);

// The settings in force, with the folder filled in: nothing while the journal is off (no file,
// or no folder to write to).
std::optional<JournalSettings> ReadJournalSettings(platform::JournalFiles& files);

}  // namespace quorin::journal

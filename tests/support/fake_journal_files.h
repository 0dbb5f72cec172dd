#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/journal_files.h"

namespace quorin::testing {

// A disk in memory for the journal, with the faults of a real one on demand: a folder that
// cannot be made, a disk that is full, a file that vanishes between two writes. Paths use '/'.
class FakeJournalFiles final : public platform::JournalFiles {
public:
    static constexpr std::string_view kConfigurationFolder = "/home/till/.config/quorin-zorm";
    static constexpr std::string_view kJournalFolder =
        "/home/till/.local/state/quorin-zorm/journal";

    // Writes the configuration file the way `quorin-host journal on` does.
    void SwitchOn(std::string_view settingsText = "");
    void SwitchOff();

    platform::UserFolders Folders() override;
    uint32_t MakeFolders(const std::string& folder) override;
    uint32_t Append(const std::string& path, std::string_view bytes) override;
    uint32_t Replace(const std::string& path, std::string_view bytes) override;
    uint32_t Remove(const std::string& path) override;
    std::optional<std::string> Read(const std::string& path, size_t limit) override;
    std::optional<uint64_t> Size(const std::string& path) override;
    std::vector<std::string> List(const std::string& folder) override;
    uint64_t WallClockMs() override { return nowMs; }
    uint32_t ProcessId() override { return processId; }

    // The journal files, by name, oldest first.
    std::map<std::string, std::string> JournalFiles() const;
    // All journal lines in file order.
    std::vector<std::string> JournalLines() const;

    std::map<std::string, std::string> files;
    uint64_t nowMs = 1798966800000;  // 2027-01-03T09:00:00.000Z
    uint32_t processId = 4242;

    // Faults, each until reset.
    std::optional<uint32_t> appendFailure;      // every append fails with this code (ENOSPC...)
    std::optional<uint32_t> makeFolderFailure;  // the journal folder cannot be made (EACCES...)
    bool vanishAfterEachAppend = false;         // the file is gone again once written
    int failingAppends = 0;                     // so many appends fail with ENOSPC, then all pass

    int appends = 0;  // append calls, failed ones included
};

}  // namespace quorin::testing

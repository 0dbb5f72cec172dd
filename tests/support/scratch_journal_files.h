/*
 * Lets journal code work on real files while its configuration and journal folders lie under a
 * root the test chooses. Only the folder names are replaced; file operations, the clock and the
 * process id go straight to the system's implementation.
 */
#pragma once

#include <filesystem>
#include <string>

#include "platform/journal_files.h"

namespace quorin::testing {

// The system's files with the user's folders in a folder of the test's own.
class ScratchJournalFiles final : public platform::JournalFiles {
public:
    explicit ScratchJournalFiles(std::filesystem::path root) : root_(std::move(root)) {}

    // Gives names only and creates nothing: a root of /tmp/a yields /tmp/a/config and
    // /tmp/a/journal.
    platform::UserFolders Folders() override {
        return {(root_ / "config").string(), (root_ / "journal").string()};
    }
    // Paths are passed on as given, here and below, so a path not built from Folders() reaches the
    // real file system outside the root.
    uint32_t MakeFolders(const std::string& folder) override { return system_.MakeFolders(folder); }
    uint32_t Append(const std::string& path, std::string_view bytes) override {
        return system_.Append(path, bytes);
    }
    uint32_t Replace(const std::string& path, std::string_view bytes) override {
        return system_.Replace(path, bytes);
    }
    uint32_t Remove(const std::string& path) override { return system_.Remove(path); }
    std::optional<std::string> Read(const std::string& path, size_t limit) override {
        return system_.Read(path, limit);
    }
    std::optional<uint64_t> Size(const std::string& path) override { return system_.Size(path); }
    std::vector<std::string> List(const std::string& folder) override {
        return system_.List(folder);
    }
    uint64_t WallClockMs() override { return system_.WallClockMs(); }
    uint32_t ProcessId() override { return system_.ProcessId(); }

private:
    std::filesystem::path root_;
    platform::JournalFiles& system_ = platform::SystemJournalFiles();
};

}  // namespace quorin::testing

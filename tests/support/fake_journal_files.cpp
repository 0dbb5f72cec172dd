/*
 * Keeps the journal's disk in one map from full path to content, so a folder exists only as the
 * front part of a path. The fault fields are read at each call, so a test can set or clear them
 * between two writes.
 */
#include "support/fake_journal_files.h"

#include <cerrno>

#include "journal/journal_folder.h"
#include "journal/journal_settings.h"

namespace quorin::testing {

namespace {

// Everything before the last slash; a path without one comes back whole.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

// Replaces any earlier settings. With the default argument the file exists but is empty.
void FakeJournalFiles::SwitchOn(std::string_view settingsText) {
    files[std::string(kConfigurationFolder) + "/" + std::string(journal::kSettingsFileName)] =
        std::string(settingsText);
}

void FakeJournalFiles::SwitchOff() {
    files.erase(std::string(kConfigurationFolder) + "/" + std::string(journal::kSettingsFileName));
}

platform::UserFolders FakeJournalFiles::Folders() {
    return {std::string(kConfigurationFolder), std::string(kJournalFolder)};
}

uint32_t FakeJournalFiles::MakeFolders(const std::string&) { return makeFolderFailure.value_or(0); }

// Counts the call before any fault is looked at. A standing appendFailure comes first, so
// failingAppends is not used up while it is set: with 2 failing appends, the third succeeds.
uint32_t FakeJournalFiles::Append(const std::string& path, std::string_view bytes) {
    ++appends;
    if (appendFailure) return *appendFailure;
    if (failingAppends > 0) {
        --failingAppends;
        return ENOSPC;
    }
    // Reports success yet removes the whole file, content from earlier appends included.
    if (vanishAfterEachAppend) {
        files.erase(path);
        return 0;
    }
    files[path].append(bytes);
    return 0;
}

// Shares appendFailure with Append, but neither counts as an append nor uses up failingAppends.
uint32_t FakeJournalFiles::Replace(const std::string& path, std::string_view bytes) {
    if (appendFailure) return *appendFailure;
    files[path] = std::string(bytes);
    return 0;
}

uint32_t FakeJournalFiles::Remove(const std::string& path) {
    return files.erase(path) == 1 ? 0 : 2;
}

// A file longer than `limit` looks the same as a missing one; a file of exactly that size is read.
std::optional<std::string> FakeJournalFiles::Read(const std::string& path, size_t limit) {
    const auto found = files.find(path);
    if (found == files.end() || found->second.size() > limit) return std::nullopt;
    return found->second;
}

std::optional<uint64_t> FakeJournalFiles::Size(const std::string& path) {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second.size();
}

std::vector<std::string> FakeJournalFiles::List(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& [path, content] : files) {
        // Only direct children match, as the folder part must be equal. The extra 1 drops the
        // slash.
        if (FolderOf(path) == folder) names.push_back(path.substr(folder.size() + 1));
    }
    return names;
}

// Keyed by bare name, so the map sorts by name and leaves out the settings file and whatever else
// is not named as a journal file.
std::map<std::string, std::string> FakeJournalFiles::JournalFiles() const {
    std::map<std::string, std::string> journal;
    for (const auto& [path, content] : files) {
        const std::string name = path.substr(path.rfind('/') + 1);
        if (journal::IsJournalFileName(name)) journal[name] = content;
    }
    return journal;
}

std::vector<std::string> FakeJournalFiles::JournalLines() const {
    std::vector<std::string> lines;
    for (const auto& [name, content] : JournalFiles()) {
        size_t from = 0;
        // Only text closed by a line feed becomes a line: "a\nb" gives just "a", so a record cut
        // short is left out.
        for (size_t end = content.find('\n'); end != std::string::npos;
             from = end + 1, end = content.find('\n', from)) {
            lines.push_back(content.substr(from, end - from));
        }
    }
    return lines;
}

}  // namespace quorin::testing

#include "journal/journal_folder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "journal/journal_record.h"

namespace quorin::journal {

bool IsJournalFileName(std::string_view name) {
    return name.size() > kJournalFilePrefix.size() + kJournalFileSuffix.size() &&
           name.starts_with(kJournalFilePrefix) && name.ends_with(kJournalFileSuffix);
}

uint32_t JournalFolder::Append(const JournalSettings& settings, std::string_view block) {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (current_.empty() || folder_ != settings.folder ||
        (size_ > 0 && size_ + block.size() > settings.fileBytes)) {
        if (const uint32_t failure = StartFile(settings)) return failure;
    }
    uint32_t failure = files_.Append(current_, block);
    if (failure != 0) {
        // The folder may have been cleared away under the file: made again, it takes the block.
        if (StartFile(settings) != 0) return failure;
        failure = files_.Append(current_, block);
        if (failure != 0) return failure;
    }
    const bool first = size_ == 0;
    size_ += block.size();
    if (first) RemoveOldest(settings);
    return 0;
}

uint32_t JournalFolder::StartFile(const JournalSettings& settings) {
    if (const uint32_t failure = files_.MakeFolders(settings.folder)) return failure;
    // The number tells files of one process apart that were started within the same second.
    std::array<char, 16> number{};
    std::snprintf(number.data(), number.size(), "-%03u", ++started_ % 1000);
    const std::string name =
        std::string(kJournalFilePrefix) + FormatUtcStamp(files_.WallClockMs()) + "-p" +
        std::to_string(files_.ProcessId()) + number.data() + std::string(kJournalFileSuffix);
    folder_ = settings.folder;
    current_ = platform::JoinPath(folder_, name);
    size_ = 0;
    return 0;
}

// Names sort by the moment a file was started, so the first ones are the oldest, whichever
// process wrote them.
void JournalFolder::RemoveOldest(const JournalSettings& settings) {
    std::vector<std::string> names = files_.List(folder_);
    std::erase_if(names, [](const std::string& name) { return !IsJournalFileName(name); });
    if (names.size() <= settings.files) return;
    std::sort(names.begin(), names.end());
    const size_t surplus = names.size() - settings.files;
    for (size_t i = 0; i < surplus; ++i) files_.Remove(platform::JoinPath(folder_, names[i]));
}

JournalFolder& ProcessJournalFolder() {
    static JournalFolder folder(platform::SystemJournalFiles());
    return folder;
}

}  // namespace quorin::journal

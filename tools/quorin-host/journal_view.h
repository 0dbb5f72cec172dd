#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "frame_trace.h"
#include "host_words.h"
#include "journal/journal_record.h"
#include "journal_words.h"

namespace quorin::hostcli {

// Which records `journal show` shows.
struct JournalFilter {
    // A leading part of a UTC time as the journal writes it; records before it are left out.
    std::string since;
    std::optional<uint32_t> process;
    std::optional<uint32_t> component;
};

// Parses --since and --component values; false when they are not of the form shown in the usage.
bool ParseSince(std::string_view text, std::string& since);
bool ParseComponentId(std::string_view text, JournalFilter& filter);

// Shows journal text as a technician reads it: each method call a heading with its arguments,
// the frames under it decoded as --trace decodes them (the same FrameTrace) with the time since
// the call began, then how the call ended. Any text may come in, a file cut at any byte or
// garbage among it: what is no record is counted and skipped.
class JournalView {
public:
    using LineSink = std::function<void(std::string_view line)>;

    JournalView(const Words& words, JournalFilter filter, LineSink sink);
    ~JournalView();

    // The text of one journal file, whole or in pieces cut anywhere.
    void Feed(std::string_view text);
    // Shows what is still pending; returns how many lines were no records.
    size_t Finish();

    size_t shown() const { return shown_; }

private:
    class Component;

    void Show(const journal::JournalRecord& record);
    void ShowLine(std::string_view line);
    Component& ComponentOf(const journal::JournalRecord& record);

    const Words& words_;
    const JournalWords& journalWords_;
    JournalFilter filter_;
    LineSink sink_;
    std::string partial_;
    std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<Component>> components_;
    std::pair<uint32_t, uint32_t> lastShown_{0, 0};
    size_t unreadable_ = 0;
    size_t shown_ = 0;
};

}  // namespace quorin::hostcli

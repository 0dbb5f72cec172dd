#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "journal/journal_folder.h"
#include "journal/journal_settings.h"
#include "platform/journal_files.h"

namespace quorin::journal {

// The journal of one component object: its records wait in memory and are written as one block
// when the component flushes (after each method call). Nothing here ever fails towards the
// caller: a journal that cannot be written stops for this component, after one attempt to say
// so, and costs nothing from then on.
class ComponentJournal {
public:
    // Reads the settings at once; `folder` writes the files.
    ComponentJournal(platform::JournalFiles& files, JournalFolder& folder) noexcept;
    ~ComponentJournal();
    ComponentJournal(const ComponentJournal&) = delete;
    ComponentJournal& operator=(const ComponentJournal&) = delete;

    // Reads the configuration again (when the host opens a printer), so that switching the
    // journal on or off needs no restart.
    void ReadSettings() noexcept;

    // True while records are taken.
    bool on() const noexcept { return settings_.has_value() && !stopped_; }
    bool wholeDocuments() const noexcept { return on() && settings_->wholeDocuments; }
    uint32_t component() const noexcept { return component_; }

    void Record(std::string_view kind, std::string_view detail) noexcept;
    // One byte read from the printer, or a read time-out of `ms`: bytes read one after another
    // make one record, and so do time-outs in a row, ended by any other record.
    void RecordReceived(uint8_t byte) noexcept;
    void RecordSilence(uint64_t ms) noexcept;
    // Writes what waits; after a failure the journal is off for this component.
    void Flush() noexcept;

    // What waits unwritten, for the tests of the bound.
    size_t pending() const noexcept { return pending_.size(); }

private:
    // The received bytes or the silence being gathered into one record.
    struct OpenRecord {
        std::string_view kind;
        uint64_t timeMs = 0;
        std::string bytes;
        uint64_t silenceMs = 0;
    };

    void Append(uint64_t timeMs, std::string_view kind, std::string_view detail) noexcept;
    void CloseOpenRecord() noexcept;
    void StartOpenRecord(std::string_view kind) noexcept;

    platform::JournalFiles& files_;
    JournalFolder& folder_;
    std::optional<JournalSettings> settings_;
    std::string pending_;
    OpenRecord open_;
    uint32_t component_;
    uint32_t process_ = 0;
    bool stopped_ = false;
};

}  // namespace quorin::journal

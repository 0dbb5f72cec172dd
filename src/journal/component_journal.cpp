/*
 * Gathers one component's journal records in memory and hands them to the journal folder in
 * batches. Received bytes and silences build up in a single open record until the other kind,
 * another record or a flush closes it; closed records are formatted onto a pending text. That text
 * goes out past a size limit, before settings are read again, and on destruction. Exceptions
 * caught on the way cost records and never reach the caller, and a failed write stops the journal
 * for good.
 */
#include "journal/component_journal.h"

#include <atomic>

#include "journal/journal_record.h"

namespace quorin::journal {

namespace {

// A long call's records are written early past this, so memory stays bounded whatever the call.
constexpr size_t kPendingLimit = 256 * 1024;

// Atomic so that components built on different threads get distinct numbers; the first gets 1.
std::atomic<uint32_t> lastComponent{0};

}  // namespace

ComponentJournal::ComponentJournal(platform::JournalFiles& files, JournalFolder& folder) noexcept
    : files_(files), folder_(folder), component_(++lastComponent) {
    ReadSettings();
}

ComponentJournal::~ComponentJournal() { Flush(); }

void ComponentJournal::ReadSettings() noexcept {
    if (stopped_) return;
    try {
        // What is pending belongs to the old settings, so it is written before they are replaced.
        Flush();
        settings_ = ReadJournalSettings(files_);
        if (settings_) process_ = files_.ProcessId();
    } catch (...) {
        settings_.reset();
    }
}

void ComponentJournal::Record(std::string_view kind, std::string_view detail) noexcept {
    if (!on()) return;
    // Keeps the records in the order of events: the run so far ended before this one.
    CloseOpenRecord();
    Append(files_.WallClockMs(), kind, detail);
}

void ComponentJournal::RecordReceived(uint8_t byte) noexcept {
    if (!on()) return;
    StartOpenRecord(kind::kReceived);
    try {
        open_.bytes.push_back(static_cast<char>(byte));
    } catch (...) {
    }
}

void ComponentJournal::RecordSilence(uint64_t ms) noexcept {
    if (!on()) return;
    StartOpenRecord(kind::kSilence);
    // Silences in a row add up: 200 and then 300 give one record of 500, stamped with the time of
    // the first.
    open_.silenceMs += ms;
}

void ComponentJournal::StartOpenRecord(std::string_view kind) noexcept {
    if (open_.kind == kind) return;
    CloseOpenRecord();
    open_.kind = kind;
    open_.timeMs = files_.WallClockMs();
}

void ComponentJournal::CloseOpenRecord() noexcept {
    if (open_.kind.empty()) return;
    // Taken out first: appending it may flush, which closes the open record again.
    const std::string_view kind = open_.kind;
    open_.kind = {};
    try {
        const std::string detail =
            kind == kind::kSilence ? std::to_string(open_.silenceMs) : HexText(open_.bytes);
        open_.bytes.clear();
        open_.silenceMs = 0;
        Append(open_.timeMs, kind, detail);
    } catch (...) {
        open_.bytes.clear();
        open_.silenceMs = 0;
    }
}

void ComponentJournal::Append(uint64_t timeMs, std::string_view kind,
                              std::string_view detail) noexcept {
    try {
        pending_ += FormatRecord(
            JournalRecord{timeMs, process_, component_, std::string(kind), std::string(detail)});
    } catch (...) {
        // Out of memory for a record: the journal goes without it rather than cost the call.
        pending_.clear();
        return;
    }
    if (pending_.size() > kPendingLimit) Flush();
}

void ComponentJournal::Flush() noexcept {
    if (!on()) return;
    CloseOpenRecord();
    if (pending_.empty()) return;
    uint32_t failure = 0;
    try {
        failure = folder_.Append(*settings_, pending_);
    } catch (...) {
        // A throw gives no code, so the largest uint32_t stands for it and is nonzero like other
        // failures.
        failure = static_cast<uint32_t>(-1);
    }
    pending_.clear();
    if (failure == 0) return;
    stopped_ = true;
    // Once, where it may still reach; nowhere when not.
    try {
        folder_.Append(*settings_, FormatRecord(JournalRecord{
                                       files_.WallClockMs(), process_, component_,
                                       std::string(kind::kStopped), std::to_string(failure)}));
    } catch (...) {
    }
    // Unlike clear(), the swap also gives up the buffer's memory.
    std::string().swap(pending_);
}

}  // namespace quorin::journal

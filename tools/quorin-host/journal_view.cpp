/*
 * Replays journal text as a readable trace. Feed cuts the text into lines, ShowLine parses and
 * filters each one, and Show routes the record to the FrameTrace of the component it belongs to,
 * whose lines go to the shared sink. Each component has its own clock set from its records, so the
 * trace works with recorded times and not the present. Finish must be called after the last Feed,
 * because it shows an unterminated line, flushes the open traces and returns the number of
 * unreadable lines.
 */
#include "journal_view.h"

#include <charconv>

namespace quorin::hostcli {

namespace {

namespace kind = journal::kind;

// A line longer than any record the driver writes is garbage; it is not kept whole.
constexpr size_t kLongestLine = 4 * 1024 * 1024;

// The moment of the record being shown, for the trace that decodes it.
class ReplayClock final : public platform::TickClock {
public:
    uint64_t NowMs() override { return now; }
    uint64_t now = 0;
};

// Accepts a text made of digits to its end. For "12x" the value is already set to 12 when false is
// returned, so callers must check the result before using it.
bool ReadNumber(std::string_view text, uint32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "SYSTEMCODE HEX" as the writer puts them.
std::pair<std::string_view, std::string_view> SplitFirst(std::string_view detail) {
    // "5 1B40" splits into "5" and "1B40"; without a blank the whole detail is the first part and
    // the second is empty.
    const size_t blank = detail.find(' ');
    if (blank == std::string_view::npos) return {detail, {}};
    return {detail.substr(0, blank), detail.substr(blank + 1)};
}

}  // namespace

// Accepts any leading part of the time form, such as a year or a day alone. Only the shape is
// checked, so a month of 99 passes. On failure `since` may hold the characters read so far.
bool ParseSince(std::string_view text, std::string& since) {
    // Up to the whole time, each character where the journal's own form has one of its kind.
    constexpr std::string_view kForm = "0000-00-00T00:00:00.000Z";
    if (text.empty() || text.size() > kForm.size()) return false;
    since.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A blank may stand for the 'T' and is turned into it, because the result is later
        // compared with the journal's times as text.
        if (kForm[i] == 'T' && c == ' ') c = 'T';
        const bool digit = c >= '0' && c <= '9';
        if (kForm[i] == '0' ? !digit : c != kForm[i]) return false;
        since += c;
    }
    return true;
}

// "p12:c3" asks for component 3 of process 12; "c3" and "3" ask for component 3 of any process.
// The process is stored before the component is read, so after a false result the filter may be
// half filled and must not be used.
bool ParseComponentId(std::string_view text, JournalFilter& filter) {
    uint32_t process = 0;
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view processPart = text.substr(0, colon);
        if (!processPart.starts_with("p") || !ReadNumber(processPart.substr(1), process)) {
            return false;
        }
        filter.process = process;
        text.remove_prefix(colon + 1);
    }
    if (text.starts_with("c")) text.remove_prefix(1);
    uint32_t component = 0;
    if (!ReadNumber(text, component)) return false;
    filter.component = component;
    return true;
}

// One component's calls: the trace of the call being shown, on the clock of its records.
class JournalView::Component {
public:
    // Keeps references to the view's words and sink, so it must not outlive the view.
    Component(const Words& words, LineSink& sink) : words_(words), sink_(sink) {}

    void StartCall(uint64_t at) {
        // The old trace is flushed before the clock moves, so that what it still holds is not
        // handled at the new call's time.
        Finish();
        clock_.now = at;
        trace_ = std::make_unique<FrameTrace>(words_, clock_,
                                              [this](std::string_view line) { sink_(line); });
    }

    FrameTrace& Trace(uint64_t at) {
        // Records before any call (a line closed when the host let the component go) count from
        // the first of them.
        if (!trace_) StartCall(at);
        clock_.now = at;
        return *trace_;
    }

    void Finish() {
        if (trace_) trace_->Flush();
    }

    // Dropping the trace makes a later record outside a call start a new one, with time counted
    // from that record.
    void EndCall() {
        Finish();
        trace_.reset();
    }

private:
    const Words& words_;
    LineSink& sink_;
    ReplayClock clock_;
    std::unique_ptr<FrameTrace> trace_;
};

JournalView::JournalView(const Words& words, JournalFilter filter, LineSink sink)
    : words_(words),
      journalWords_(JournalWordsFor(words)),
      filter_(std::move(filter)),
      sink_(std::move(sink)) {}

// Defined here because Component is complete only in this file, and destroying a unique_ptr to it
// needs the whole type.
JournalView::~JournalView() = default;

// Text may come in pieces cut anywhere. After "ab" and then "c\nd", the line "abc" is shown and
// "d" waits in partial_ for the next piece or for Finish.
void JournalView::Feed(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            if (partial_.size() + text.size() > kLongestLine) {
                ++unreadable_;
                partial_.clear();
            } else {
                partial_.append(text);
            }
            return;
        }
        // A line that lies whole within the piece is shown without being copied.
        if (partial_.empty()) {
            ShowLine(text.substr(0, end));
        } else {
            partial_.append(text.substr(0, end));
            ShowLine(partial_);
            partial_.clear();
        }
        text.remove_prefix(end + 1);
    }
}

size_t JournalView::Finish() {
    // A file cut inside its last record: what there is of it is shown, if it still reads.
    if (!partial_.empty()) {
        const std::string last = std::move(partial_);
        // A moved-from string has no promised content, so it is cleared explicitly; a second
        // Finish then finds nothing to show again.
        partial_.clear();
        ShowLine(last);
    }
    // A call whose return was never recorded still has an open trace, and its pending output would
    // be lost without this.
    for (auto& [id, component] : components_) component->Finish();
    return unreadable_;
}

void JournalView::ShowLine(std::string_view line) {
    // Lets a file with Windows line ends read the same as one without.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return;
    const std::optional<journal::JournalRecord> record = journal::ParseRecord(line);
    if (!record) {
        ++unreadable_;
        return;
    }
    // Text order serves as time order here because the written form has a fixed width with the
    // largest unit first. A bound cut short after the day sorts before every time of that day, so
    // the whole day is kept.
    if (!filter_.since.empty() && journal::FormatUtcTime(record->timeMs) < filter_.since) return;
    if (filter_.process && *filter_.process != record->process) return;
    if (filter_.component && *filter_.component != record->component) return;
    Show(*record);
}

JournalView::Component& JournalView::ComponentOf(const journal::JournalRecord& record) {
    // The process is part of the key, so equal component numbers in two processes get separate
    // traces. The lookup inserts an empty pointer the first time, which the next line fills.
    auto& component = components_[{record.process, record.component}];
    if (!component) component = std::make_unique<Component>(words_, sink_);
    return *component;
}

void JournalView::Show(const journal::JournalRecord& record) {
    // Counts only records that passed the filter, which is how the caller can tell that nothing
    // matched.
    ++shown_;
    Component& component = ComponentOf(record);
    const std::pair<uint32_t, uint32_t> id{record.process, record.component};
    const std::string who = journal::FormatUtcTime(record.timeMs) + "  p" +
                            std::to_string(record.process) + " c" +
                            std::to_string(record.component);
    // A call gets a heading even when the same component was shown last, and a new trace with it.
    if (record.kind == kind::kCall) {
        component.StartCall(record.timeMs);
        sink_("");
        sink_("== " + who + "  " + record.detail);
        lastShown_ = id;
        return;
    }
    if (lastShown_ != id) {
        // Another component's records came in between: say whose these are.
        sink_("-- " + who + "  " + std::string(journalWords_.outsideCall));
        lastShown_ = id;
    }
    FrameTrace& trace = component.Trace(record.timeMs);
    const std::string_view detail = record.detail;
    if (record.kind == kind::kSent || record.kind == kind::kSendFailed) {
        const bool whole = record.kind == kind::kSent;
        // A failed send carries the system code before the bytes, so the code is cut off first. If
        // the hex does not parse, control falls through to the last line of the method and the
        // detail is shown as written.
        const std::string_view hex = whole ? detail : SplitFirst(detail).second;
        if (const auto bytes = journal::ParseHexText(hex)) {
            trace.Sent(*bytes, whole);
            return;
        }
    } else if (record.kind == kind::kReceived) {
        if (const auto bytes = journal::ParseHexText(detail)) {
            // The cast keeps bytes from 0x80 up from turning negative where char is signed.
            for (char byte : *bytes) trace.Received(static_cast<uint8_t>(byte));
            return;
        }
    } else if (record.kind == kind::kReturn) {
        // Ends the trace first, so that its pending lines come out above the line that closes the
        // call.
        component.EndCall();
        sink_("   " + Fill(journalWords_.callEnded, {detail}));
        return;
    } else if (record.kind == kind::kOpen) {
        trace.Note(Fill(journalWords_.lineOpened, {detail}));
        return;
    } else if (record.kind == kind::kOpenFailed) {
        trace.Note(Fill(journalWords_.lineNotOpened, {detail}));
        return;
    } else if (record.kind == kind::kClose) {
        trace.Note(std::string(journalWords_.lineClosed));
        return;
    } else if (record.kind == kind::kBroken) {
        trace.Note(std::string(journalWords_.lineBroken));
        return;
    } else if (record.kind == kind::kSilence) {
        trace.Note(Fill(journalWords_.silence, {detail}));
        return;
    } else if (record.kind == kind::kReadFailed) {
        trace.Note(Fill(journalWords_.readFailed, {detail}));
        return;
    } else if (record.kind == kind::kStopped) {
        trace.Note(Fill(journalWords_.journalStopped, {detail}));
        return;
    } else if (record.kind == kind::kTelnetSent || record.kind == kind::kTelnetReceived) {
        // Bytes that cannot be decoded become an empty string here, so the note still appears;
        // sent and received data fall through instead.
        trace.Note(std::string(record.kind == kind::kTelnetSent ? journalWords_.telnetSent
                                                                : journalWords_.telnetReceived),
                   journal::ParseHexText(detail).value_or(std::string()));
        return;
    }
    // A kind this program does not know, or a detail it cannot decode: shown as written.
    trace.Note(record.kind + " " + record.detail);
}

}  // namespace quorin::hostcli

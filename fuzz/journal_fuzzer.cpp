// The journal's writer and reader together. The first part of the input is a component's
// records as the driver makes them (calls, frames written, bytes read one by one, time-outs, the
// line opened and closed, text with any bytes in it), written through the journal's own writer;
// the file it wrote must read back whole, one shown record per line and nothing unreadable. The
// rest of the input cuts that file at any byte and puts garbage after the cut: the reader shows
// what is still readable, never more records than the file had, and never fails.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <string>

#include "fuzz_check.h"
#include "journal/component_journal.h"
#include "journal/journal_folder.h"
#include "journal/journal_record.h"
#include "journal_view.h"

namespace quorin::fuzzing {
namespace {

constexpr std::string_view kFolder = "/journal";
constexpr std::string_view kSettingsPath = "/config/journal.conf";

// A disk in memory that never fails.
class MemoryFiles final : public platform::JournalFiles {
public:
    platform::UserFolders Folders() override { return {"/config", std::string(kFolder)}; }
    uint32_t MakeFolders(const std::string&) override { return 0; }
    uint32_t Append(const std::string& path, std::string_view bytes) override {
        files[path].append(bytes);
        return 0;
    }
    uint32_t Replace(const std::string& path, std::string_view bytes) override {
        files[path] = std::string(bytes);
        return 0;
    }
    uint32_t Remove(const std::string& path) override { return files.erase(path) ? 0 : 2; }
    std::optional<std::string> Read(const std::string& path, size_t) override {
        const auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    }
    std::optional<uint64_t> Size(const std::string& path) override {
        const auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second.size();
    }
    std::vector<std::string> List(const std::string&) override { return {}; }
    uint64_t WallClockMs() override { return now; }
    uint32_t ProcessId() override { return 4242; }

    std::map<std::string, std::string> files;
    uint64_t now = 1798966800000;
};

constexpr std::string_view kKinds[] = {
    journal::kind::kCall,       journal::kind::kReturn,     journal::kind::kOpen,
    journal::kind::kClose,      journal::kind::kSent,       journal::kind::kSendFailed,
    journal::kind::kOpenFailed, journal::kind::kReadFailed, journal::kind::kTelnetSent,
};

size_t CountLines(std::string_view text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace
}  // namespace quorin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorin;
    using namespace quorin::fuzzing;
    FuzzedDataProvider input(data, size);
    MemoryFiles files;
    files.files[std::string(kSettingsPath)] = "file-bytes = 65536\n";
    journal::JournalFolder folder(files);
    {
        journal::ComponentJournal journal(files, folder);
        Require(journal.on(), "the journal is on with its configuration");
        const int records = input.ConsumeIntegralInRange(0, 200);
        for (int i = 0; i < records; ++i) {
            files.now += input.ConsumeIntegralInRange(0, 100000);
            switch (input.ConsumeIntegralInRange(0, 3)) {
                case 0:
                    journal.RecordReceived(input.ConsumeIntegral<uint8_t>());
                    break;
                case 1:
                    journal.RecordSilence(input.ConsumeIntegralInRange(0, 1000));
                    break;
                case 2: {
                    const std::string bytes = input.ConsumeRandomLengthString(600);
                    journal.Record(journal::kind::kSent, journal::HexText(bytes));
                    break;
                }
                default: {
                    const std::string_view kind =
                        kKinds[input.ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1)];
                    // Any bytes at all, line breaks too: the writer keeps a record one line.
                    journal.Record(kind, input.ConsumeRandomLengthString(300));
                    break;
                }
            }
            if (input.ConsumeBool()) journal.Flush();
        }
    }
    std::string written;
    for (const auto& [path, content] : files.files) {
        if (path != kSettingsPath) written += content;
    }
    const size_t lines = CountLines(written);

    hostcli::JournalView whole(hostcli::kEnglishWords, {}, [](std::string_view) {});
    whole.Feed(written);
    Require(whole.Finish() == 0, "a journal the writer made reads back with nothing unreadable");
    Require(whole.shown() == lines, "every line the writer made is one record shown");

    const size_t cut = input.ConsumeIntegralInRange<size_t>(0, written.size());
    const std::string garbage = input.ConsumeRemainingBytesAsString();
    hostcli::JournalView cutView(hostcli::kRussianWords, {}, [](std::string_view) {});
    const size_t piece = cut / 2;
    cutView.Feed(std::string_view(written).substr(0, piece));
    cutView.Feed(std::string_view(written).substr(piece, cut - piece));
    cutView.Feed(garbage);
    cutView.Finish();
    Require(cutView.shown() <= lines + CountLines(garbage) + 1,
            "a cut file shows no more records than it holds");
    return 0;
}

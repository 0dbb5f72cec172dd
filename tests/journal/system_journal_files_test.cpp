// The journal on the system's own files: components on several threads of one process share one
// file without a record inside another, and a folder that cannot be written or a file that
// vanishes between writes costs no method anything and leaves no file handle open.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "addin/add_in.h"
#include "journal/journal_folder.h"
#include "journal/journal_record.h"
#include "journal/journal_settings.h"
#include "support/fake_link_services.h"
#include "support/host_fixture.h"
#include "support/named_call.h"
#include "support/scratch_journal_files.h"
#include "support/virtual_printer.h"

namespace quorin::testing {
namespace {

namespace fs = std::filesystem;

// The count includes the handle that the listing itself opens, so only the difference between two
// counts means anything.
size_t OpenFileHandles() {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class SystemJournal : public ::testing::Test {
protected:
    // Only the config folder is made here; the journal folder is left for the journal to make on
    // its first write.
    SystemJournal() { fs::create_directories(root / "config"); }
    ~SystemJournal() override { fs::remove_all(root); }

    // An empty settings file is enough to switch the journal on. The stream is a temporary, so the
    // file is written and closed by the end of the statement, and a second call replaces the
    // earlier settings.
    void SwitchOn(const std::string& settings = "") {
        std::ofstream(root / "config" / std::string(journal::kSettingsFileName)) << settings;
    }

    std::vector<std::string> JournalLines() {
        std::vector<std::string> lines;
        // This is also false when "journal" is a plain file, which one of the faults below sets
        // up; listing it would throw.
        if (!fs::is_directory(root / "journal")) return lines;
        // A directory is listed in no fixed order, so lines are in order only within one file.
        for (const auto& entry : fs::directory_iterator(root / "journal")) {
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);) lines.push_back(line);
        }
        return lines;
    }

    static fs::path MakeRoot() {
        // mkdtemp writes the unique name over the six X's, so it needs an array it may change, not
        // a literal. The returned pointer is turned into a path before the array goes out of
        // scope.
        char name[] = "/tmp/quorin-journal-XXXXXX";
        return mkdtemp(name);
    }

    // The members are built in this order because each needs the one before: the files need the
    // root, the folder needs the files. The root exists by the time the constructor's body makes
    // "config" in it.
    fs::path root = MakeRoot();
    ScratchJournalFiles files{root};
    journal::JournalFolder folder{files};
};

// One host thread per component, each with its printer, all journalling into one file.
TEST_F(SystemJournal, ThreadsOnSeveralComponentsNeverPutOneRecordInsideAnother) {
    // The settings have to be on the disk before the threads start, because each thread builds its
    // own component.
    SwitchOn();
    constexpr int kThreads = 6;
    constexpr int kReceipts = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this] {
            VirtualPrinter printer;
            FakeLinkServices services;
            services.Attach(u"COM7", printer);
            CountingMemoryManager memory;
            VariantStrings texts;
            // Only the files and the folder are shared between threads. The component is declared
            // after the services, memory and strings it works with, so it is destroyed before
            // them.
            AddIn component(&services, files, folder);
            component.setMemManager(&memory);
            auto call = [&](std::u16string_view name, std::vector<tVariant> args) {
                return CallNamed(component, name, args);
            };
            EXPECT_TRUE(call(u"Open", {EmptyVariant()}));
            for (int receipt = 0; receipt < kReceipts; ++receipt) {
                EXPECT_TRUE(call(u"PrintTextDocument",
                                 {StringVariant(u"Quorin-1", texts),
                                  StringVariant(u"<Document><Positions><TextString Text=\"a\"/>"
                                                u"<TextString Text=\"b\"/></Positions></Document>",
                                                texts)}));
            }
        });
    }
    // The lines are read after the join, when each component has been destroyed and nothing writes
    // any more.
    for (std::thread& thread : threads) thread.join();

    // Each component's records, in order: calls and returns alternate, nothing cut or mixed.
    std::map<uint32_t, std::vector<std::string>> kinds;
    for (const std::string& line : JournalLines()) {
        const auto record = journal::ParseRecord(line);
        ASSERT_TRUE(record) << line;
        if (record->kind == journal::kind::kCall || record->kind == journal::kind::kReturn) {
            kinds[record->component].push_back(record->kind);
        }
        if (record->kind == journal::kind::kSent) {
            // Text of another record inside a frame's hexadecimal digits would make the detail
            // unreadable as hex, so this finds mixing that leaves the start of the line intact.
            ASSERT_TRUE(journal::ParseHexText(record->detail)) << line;
        }
    }
    ASSERT_EQ(kinds.size(), static_cast<size_t>(kThreads));
    for (const auto& [component, sequence] : kinds) {
        // One Open and 20 receipts make 21 calls, each with a call and a return record: 2 x 21 =
        // 42 for each component.
        ASSERT_EQ(sequence.size(), 2u * (kReceipts + 1)) << "component " << component;
        for (size_t i = 0; i < sequence.size(); ++i) {
            EXPECT_EQ(sequence[i], i % 2 == 0 ? "call" : "return") << component << " " << i;
        }
    }
}

// One way to spoil the disk. An empty function means nothing is done at that moment, and
// keepsJournalling chooses which of the two endings is expected.
struct DiskFault {
    const char* name;
    // Spoils the disk before the calls (a folder where a file is) or between them.
    std::function<void(const fs::path& root)> before;
    std::function<void(const fs::path& root)> between;
    bool keepsJournalling;
};

TEST_F(SystemJournal, AFolderThatCannotBeWrittenOrAFileThatVanishesCostsNoCallAndNoHandle) {
    const DiskFault faults[] = {
        {"the folder is a file",
         [](const fs::path& r) { std::ofstream(r / "journal") << "not a folder"; }, nullptr, false},
        {"the file vanishes between writes", nullptr,
         [](const fs::path& r) {
             // Listing a missing folder throws, so this relies on Open having made the folder.
             // Only the files go; the folder stays.
             for (const auto& entry : fs::directory_iterator(r / "journal")) fs::remove(entry);
         },
         true},
        {"the folder vanishes between writes", nullptr,
         [](const fs::path& r) { fs::remove_all(r / "journal"); }, true},
    };
    for (const DiskFault& fault : faults) {
        // This clears what the case before left, be it a folder or the plain file put in its
        // place.
        fs::remove_all(root / "journal");
        SwitchOn();
        if (fault.before) fault.before(root);
        VirtualPrinter printer;
        FakeLinkServices services;
        services.Attach(u"COM7", printer);
        CountingMemoryManager memory;
        VariantStrings texts;
        // A folder object for each case, so that what one case did to the journal is not carried
        // into the next.
        journal::JournalFolder faultFolder(files);
        AddIn component(&services, files, faultFolder);
        component.setMemManager(&memory);
        auto call = [&](std::u16string_view name, std::vector<tVariant> args) {
            return CallNamed(component, name, args);
        };
        ASSERT_TRUE(call(u"Open", {EmptyVariant()})) << fault.name;
        // Counted after Open, so whatever the component keeps open for its work is already in the
        // number.
        const size_t handles = OpenFileHandles();
        for (int i = 0; i < 10000; ++i) {
            // The fault comes before each call and takes away all that earlier calls wrote. That
            // is why just two lines are left at the end: the call and the return of the last
            // round.
            if (fault.between) fault.between(root);
            ASSERT_TRUE(call(u"GetLineLength", {StringVariant(u"Quorin-1", texts), EmptyVariant()}))
                << fault.name << " call " << i;
            // The strings are dropped once the call is done with them, so 10,000 rounds do not
            // pile them up.
            texts.clear();
        }
        EXPECT_EQ(OpenFileHandles(), handles) << fault.name;
        // The last call's records are there when the journal could go on; none when it stopped.
        const std::vector<std::string> lines = JournalLines();
        if (fault.keepsJournalling) {
            ASSERT_EQ(lines.size(), 2u) << fault.name;
            EXPECT_NE(lines[1].find(" return GetLineLength ok true"), std::string::npos)
                << lines[1];
        } else {
            EXPECT_TRUE(lines.empty()) << fault.name;
        }
    }
}

}  // namespace
}  // namespace quorin::testing

/*
 * Runs a ComponentJournal against a fake disk held in memory, with a clock the test moves by hand,
 * so files, names and times can be compared exactly. Records gather in the journal's memory, and
 * Flush hands them to the folder as one append. The settings are read when the journal is built
 * and again on ReadSettings, which is why nearly all tests switch the disk on before they build
 * the journal. The later tests spoil the disk or crowd it and check that memory, files and
 * attempts stay bounded.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "journal/component_journal.h"
#include "journal/journal_folder.h"
#include "journal/journal_record.h"
#include "support/fake_journal_files.h"

namespace quorin::journal {
namespace {

using testing::FakeJournalFiles;

class JournalWriter : public ::testing::Test {
protected:
    // The folder is built on the disk, so the disk has to be declared first.
    FakeJournalFiles disk;
    JournalFolder folder{disk};
};

TEST_F(JournalWriter, IsOffWithoutItsConfigurationAndTouchesNoFile) {
    ComponentJournal journal(disk, folder);
    EXPECT_FALSE(journal.on());
    journal.Record(kind::kClose, {});
    journal.Flush();
    EXPECT_EQ(disk.appends, 0);
    EXPECT_TRUE(disk.JournalFiles().empty());
}

TEST_F(JournalWriter, KeepsRecordsInMemoryUntilFlushedThenWritesThemAsOneBlock) {
    disk.SwitchOn();
    ComponentJournal journal(disk, folder);
    ASSERT_TRUE(journal.on());
    journal.Record(kind::kOpen, "\"COM7\" 115200");
    journal.RecordReceived(0x01);
    journal.RecordReceived(0x15);
    // Two silences in a row add up to one line, 100 + 100 = 200. The bytes 01 and 15 before them
    // likewise join into "received 0115", while 16 starts a line of its own because the silence
    // came between.
    journal.RecordSilence(100);
    journal.RecordSilence(100);
    journal.RecordReceived(0x16);
    EXPECT_EQ(disk.appends, 0);
    journal.Flush();
    EXPECT_EQ(disk.appends, 1);
    // The component number is asked of the journal, so the expected lines hold whatever number it
    // was given.
    const std::string prefix =
        "2027-01-03T09:00:00.000Z p4242 c" + std::to_string(journal.component()) + " ";
    EXPECT_EQ(disk.JournalLines(),
              (std::vector<std::string>{prefix + "open \"COM7\" 115200", prefix + "received 0115",
                                        prefix + "silence 200", prefix + "received 16"}));
    ASSERT_EQ(disk.JournalFiles().size(), 1u);
    EXPECT_EQ(disk.JournalFiles().begin()->first, "zorm-20270103-090000-p4242-001.journal");
}

TEST_F(JournalWriter, ReadsTheConfigurationAgainWhenAskedSoItNeedsNoRestart) {
    ComponentJournal journal(disk, folder);
    EXPECT_FALSE(journal.on());
    // The journal was built while the disk was off, so this change is not seen until ReadSettings
    // runs.
    disk.SwitchOn("documents = whole\n");
    journal.ReadSettings();
    EXPECT_TRUE(journal.on());
    EXPECT_TRUE(journal.wholeDocuments());
    disk.SwitchOff();
    journal.ReadSettings();
    EXPECT_FALSE(journal.on());
}

TEST_F(JournalWriter, RotatesAtTheSizeAndKeepsOnlyTheNewestFiles) {
    disk.SwitchOn("file-bytes = 65536\nfiles = 3\n");
    ComponentJournal journal(disk, folder);
    const std::string frame(1000, 'a');
    // 400 records of more than 1000 bytes each come to over 400,000 bytes, while three files of
    // 65536 hold 196,608 at most, so rotation must also delete files.
    for (int call = 0; call < 400; ++call) {
        // One second for each record makes its time serve as its number: a lost record shows below
        // as a step of 2000 ms.
        disk.nowMs += 1000;
        journal.Record(kind::kSent, frame);
        journal.Flush();
    }
    const auto files = disk.JournalFiles();
    ASSERT_EQ(files.size(), 3u);
    for (const auto& [name, content] : files) {
        EXPECT_LE(content.size(), 65536u) << name;
        // A file that ends in a newline shows that rotation falls between records and does not cut
        // one in two.
        EXPECT_EQ(content.back(), '\n') << name;
    }
    // The newest file holds the last record; the oldest kept ones follow on without a gap.
    const std::vector<std::string> lines = disk.JournalLines();
    EXPECT_EQ(ParseRecord(lines.back())->timeMs, disk.nowMs);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(ParseRecord(lines[i])->timeMs, ParseRecord(lines[i - 1])->timeMs + 1000);
    }
}

TEST_F(JournalWriter, OldestFilesGoWhicheverProcessWroteThem) {
    disk.SwitchOn("files = 2\n");
    const std::string folderPath(FakeJournalFiles::kJournalFolder);
    disk.files[folderPath + "/zorm-20260101-000000-p1-001.journal"] = "old\n";
    disk.files[folderPath + "/zorm-20260102-000000-p2-001.journal"] = "newer\n";
    // This name is not that of a journal file, so it neither counts towards the limit of two nor
    // may be deleted.
    disk.files[folderPath + "/notes.txt"] = "not ours\n";
    ComponentJournal journal(disk, folder);
    journal.Record(kind::kClose, {});
    // The first flush adds a third journal file to a limit of two. The file of 20260101 goes as
    // the oldest by its name, although another process number stands in it.
    journal.Flush();
    const auto files = disk.JournalFiles();
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.count("zorm-20260101-000000-p1-001.journal"), 0u);
    EXPECT_EQ(files.count("zorm-20260102-000000-p2-001.journal"), 1u);
    EXPECT_EQ(disk.files.count(folderPath + "/notes.txt"), 1u);
}

// Each fault of a disk: the journal stops after one attempt to say so, and from then on costs
// no file access and holds no memory, however many calls follow.
TEST_F(JournalWriter, AFaultOfTheDiskStopsItForTheComponentAndItStaysBounded) {
    struct Case {
        const char* name;
        std::optional<uint32_t> appendFailure;
        std::optional<uint32_t> makeFolderFailure;
    };
    const Case cases[] = {
        {"disk full", ENOSPC, std::nullopt},
        {"folder not writable", EACCES, std::nullopt},
        {"folder cannot be made", std::nullopt, EROFS},
    };
    for (const Case& c : cases) {
        // Each case gets a disk and folder of its own, so a fault or an append count cannot pass
        // to the next case.
        FakeJournalFiles faulty;
        JournalFolder faultyFolder(faulty);
        faulty.SwitchOn();
        faulty.appendFailure = c.appendFailure;
        faulty.makeFolderFailure = c.makeFolderFailure;
        ComponentJournal journal(faulty, faultyFolder);
        journal.Record(kind::kOpen, "\"COM7\" 115200");
        journal.Flush();
        EXPECT_FALSE(journal.on()) << c.name;
        const int appendsAtTheFault = faulty.appends;
        // The block and the line that says the journal stopped, each tried once more in a fresh
        // file.
        EXPECT_LE(appendsAtTheFault, 4) << c.name;
        for (int call = 0; call < 10000; ++call) {
            journal.Record(kind::kSent, "0102");
            journal.RecordReceived(0x06);
            journal.Flush();
        }
        EXPECT_EQ(faulty.appends, appendsAtTheFault) << c.name;
        // Records made after the stop must be dropped, not collected, or 10,000 calls would leave
        // them all in memory.
        EXPECT_EQ(journal.pending(), 0u) << c.name;
    }
}

TEST_F(JournalWriter, AStopIsSaidOnceWhereTheJournalCanStillBeReached) {
    disk.SwitchOn();
    ComponentJournal journal(disk, folder);
    journal.Record(kind::kClose, {});
    journal.Flush();
    // The next block fails, once more in a new file (a scanner held the folder); the line after
    // it gets through.
    disk.failingAppends = 2;
    journal.Record(kind::kSent, "0102");
    journal.Flush();
    EXPECT_FALSE(journal.on());
    journal.Record(kind::kSent, "0304");
    journal.Flush();
    const std::vector<std::string> lines = disk.JournalLines();
    // The first block and the stop line are there; 0102 was lost with its failed block, and 0304
    // came after the stop.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" close"), std::string::npos);
    EXPECT_NE(lines[1].find(" journal-stopped " + std::to_string(ENOSPC)), std::string::npos);
}

TEST_F(JournalWriter, AFileThatVanishesBetweenWritesIsMadeAgain) {
    disk.SwitchOn();
    ComponentJournal journal(disk, folder);
    for (int call = 0; call < 10000; ++call) {
        // The file is gone after each even call, so each odd call finds none and has to make it
        // again.
        disk.vanishAfterEachAppend = call % 2 == 0;
        journal.Record(kind::kSent, "0102");
        journal.Flush();
        ASSERT_TRUE(journal.on());
    }
    // One append for each flush: making the file anew does not cost a second attempt.
    EXPECT_EQ(disk.appends, 10000);
    EXPECT_EQ(journal.pending(), 0u);
}

TEST_F(JournalWriter, ALongCallIsWrittenEarlyRatherThanHeldWhole) {
    disk.SwitchOn();
    ComponentJournal journal(disk, folder);
    for (int byte = 0; byte < 200000; ++byte) {
        // The details alone come to 200,000 x 8 = 1.6 million bytes and Flush is not called, so
        // the bound of 300 KiB holds only if Record itself writes out.
        journal.Record(kind::kSent, "01020304");
    }
    EXPECT_GT(disk.appends, 0);
    EXPECT_LE(journal.pending(), 300u * 1024);
}

}  // namespace
}  // namespace quorin::journal

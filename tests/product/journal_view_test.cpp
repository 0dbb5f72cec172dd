/*
 * Prints receipts through a real AddIn on a fake port and an in-memory disk, then feeds the
 * journal this leaves to JournalView and checks what it emits. PrintReceipt fills the disk, Text
 * joins the journal files into one string, and Show runs one view over that string and collects
 * its lines. A view takes its input by Feed, in as many pieces as the caller likes, and Finish
 * must follow the last one, since it returns the number of unreadable lines. The last test stands
 * apart: it checks the parsers of the filter values without a journal.
 */
#include "journal_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/add_in.h"
#include "journal/journal_folder.h"
#include "support/fake_journal_files.h"
#include "support/fake_link_services.h"
#include "support/host_fixture.h"
#include "support/named_call.h"
#include "support/virtual_printer.h"

namespace quorin::hostcli {
namespace {

using quorin::testing::FakeJournalFiles;
using quorin::testing::FakeLinkServices;
using quorin::testing::VirtualPrinter;

// The first test looks for this text among the decoded fields of the text line, so the two must
// change together.
constexpr std::u16string_view kReceipt =
    u"<Document><Positions><TextString Text=\"Итого 100,00\"/></Positions></Document>";

// The journal the driver itself writes of one receipt whose text line met a NAK once, on
// components made one after another in one process.
class WrittenJournal : public ::testing::Test {
protected:
    // The journal is switched on before any component exists, so the first call made by
    // PrintReceipt is already recorded.
    WrittenJournal() {
        services.Attach(u"COM7", printer);
        disk.SwitchOn();
    }

    // Each call makes its own AddIn, destroyed on return, so two calls leave the records of two
    // components on the same disk. Every call makes three headings: Open, PrintTextDocument and
    // Close.
    void PrintReceipt() {
        AddIn component(&services, disk, folder);
        component.setMemManager(&memory);
        quorin::testing::VariantStrings texts;
        auto call = [&](std::u16string_view name, std::vector<tVariant> args) {
            quorin::testing::CallNamed(component, name, args);
        };
        call(u"Open", {quorin::testing::EmptyVariant()});
        // The replies are queued before the document is sent: an ordinary answer for the first
        // exchange and a NAK for the second. That NAK is what makes the journal hold a refused
        // frame and its re-send.
        printer.Then(quorin::testing::Answer());
        printer.Then(quorin::testing::Nak());
        call(u"PrintTextDocument", {quorin::testing::StringVariant(u"Quorin-1", texts),
                                    quorin::testing::StringVariant(kReceipt, texts)});
        call(u"Close", {quorin::testing::StringVariant(u"Quorin-1", texts)});
    }

    // Files are joined in the order of their names with nothing between them, so the result splits
    // into records only because each file ends with a line feed.
    std::string Text() const {
        std::string text;
        for (const auto& [name, content] : disk.JournalFiles()) text += content;
        return text;
    }

    // Keeps only the lines that begin in the first column; empty and indented ones are dropped, so
    // the tests compare headings and main lines without the detail below them. Pass `unreadable`
    // to learn how many input lines were skipped.
    static std::vector<std::string> Show(std::string_view text, JournalFilter filter = {},
                                         size_t* unreadable = nullptr) {
        std::vector<std::string> lines;
        JournalView view(kEnglishWords, filter, [&](std::string_view line) {
            if (!line.empty() && line[0] != ' ') lines.emplace_back(line);
        });
        view.Feed(text);
        const size_t skipped = view.Finish();
        if (unreadable != nullptr) *unreadable = skipped;
        return lines;
    }

    VirtualPrinter printer;
    FakeLinkServices services;
    FakeJournalFiles disk;
    // Built from `disk`, so it has to stay declared after it: members are initialised in the order
    // of declaration.
    journal::JournalFolder folder{disk};
    quorin::testing::CountingMemoryManager memory;
};

// Matches a part of a line, which lets the tests leave out times and ids. It says nothing of the
// order of the lines or of how often the part occurs.
bool Holds(const std::vector<std::string>& lines, std::string_view part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST_F(WrittenJournal, ShowsCallsAsHeadingsAndTheirFramesDecodedAsTheTraceDoes) {
    PrintReceipt();
    // Starts at a value the check below rejects, so the zero has to come from Finish.
    size_t unreadable = 99;
    const std::vector<std::string> lines = Show(Text(), {}, &unreadable);
    EXPECT_EQ(unreadable, 0u);
    std::vector<std::string> headings;
    for (const std::string& line : lines) {
        if (line.starts_with("== ")) headings.push_back(line);
    }
    ASSERT_EQ(headings.size(), 3u);
    // The empty variant passed to Open leaves no argument in the heading: the line ends right
    // after the name.
    EXPECT_TRUE(headings[0].ends_with("  Open")) << headings[0];
    // The document argument is shown under the mark `document:` in place of a quoted string; what
    // follows the mark is left unchecked.
    EXPECT_NE(headings[1].find("  PrintTextDocument #0=\"Quorin-1\" #1=document:"),
              std::string::npos);
    EXPECT_TRUE(headings[2].ends_with("  Close #0=\"Quorin-1\"")) << headings[2];
    EXPECT_TRUE(Holds(lines, "line opened: \"COM7\" 115200"));
    EXPECT_TRUE(Holds(lines, "host -> printer: SEQ"));
    EXPECT_TRUE(Holds(lines, "(text line), fields: \"Итого 100,00\""));
    EXPECT_TRUE(Holds(lines, "printer -> host: NAK"));
    EXPECT_TRUE(Holds(lines, "host -> printer, re-send"));
    EXPECT_TRUE(Holds(lines, "line closed"));
}

// The reader and the writer together: a file cut at any byte shows its whole records up to the
// cut, and never more of them the shorter it is.
TEST_F(WrittenJournal, AFileCutAnywhereShowsWhatItStillHolds) {
    PrintReceipt();
    const std::string text = Text();
    size_t previous = 0;
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        JournalView view(kEnglishWords, {}, [](std::string_view) {});
        // Feeding each cut in two halves also splits records and multi-byte characters between
        // calls: a cut of 5 arrives as 2 bytes, then 3. The view has to carry the unfinished part
        // over from one Feed to the next.
        view.Feed(std::string_view(text).substr(0, cut / 2));
        view.Feed(std::string_view(text).substr(cut / 2, cut - cut / 2));
        view.Finish();
        // The count may fall by one from one cut to the next, but no further: after 6 shown
        // records, 5 passes and 4 fails.
        ASSERT_GE(view.shown() + 1, previous) << "cut at " << cut;
        previous = view.shown();
    }
    JournalView whole(kEnglishWords, {}, [](std::string_view) {});
    whole.Feed(text);
    whole.Finish();
    // The last pass of the loop fed the whole text in two pieces, so this compares split input
    // with the same input fed at once.
    EXPECT_EQ(previous, whole.shown());
    // One record is one line, so the shown records equal the line feeds in the text.
    EXPECT_EQ(whole.shown(), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST_F(WrittenJournal, GarbageAmongTheRecordsIsCountedAndSkipped) {
    PrintReceipt();
    const std::string text = Text();
    // Steps past the first line feed at or after the middle, so the garbage lands between two
    // records and damages neither.
    const size_t middle = text.find('\n', text.size() / 2) + 1;
    // Two bad lines, one of plain letters and one with a control byte and 0xFF, which no UTF-8
    // text contains. Each counts once, and the records on both sides must come out as they do
    // without them.
    const std::string spoilt =
        text.substr(0, middle) + "garbage\n\x01\xff zz\n" + text.substr(middle);
    size_t unreadable = 0;
    const std::vector<std::string> lines = Show(spoilt, {}, &unreadable);
    EXPECT_EQ(unreadable, 2u);
    EXPECT_EQ(lines, Show(text));
}

TEST_F(WrittenJournal, ShowsOnlyTheComponentAndTheTimeAskedFor) {
    PrintReceipt();
    // Moves the wall clock from 09:00 to 10:00 UTC, which the time filter below relies on to tell
    // the receipts apart.
    disk.nowMs += 3600000;
    PrintReceipt();
    const std::string text = Text();
    auto headings = [](const std::vector<std::string>& lines) {
        size_t count = 0;
        for (const std::string& line : lines) count += line.starts_with("== ");
        return count;
    };
    EXPECT_EQ(headings(Show(text)), 6u);
    // Components are numbered across the process; the second receipt's is the last record's.
    const std::string lastLine = text.substr(text.rfind('\n', text.size() - 2) + 1);
    // Cuts the id out of the last record: from the `c` of the first " c" up to the next blank, so
    // " c12 " gives "c12". It is read from the text because the number depends on how many
    // components earlier tests have made.
    const std::string secondId =
        lastLine.substr(lastLine.find(" c") + 1,
                        lastLine.find(' ', lastLine.find(" c") + 1) - lastLine.find(" c") - 1);
    JournalFilter second;
    ASSERT_TRUE(ParseComponentId(secondId, second)) << secondId;
    const std::vector<std::string> secondLines = Show(text, second);
    EXPECT_EQ(headings(secondLines), 3u);
    for (const std::string& line : secondLines) {
        if (!line.starts_with("== ")) continue;
        EXPECT_NE(line.find(" " + secondId), std::string::npos) << line;
    }
    JournalFilter later;
    // The second receipt is stamped 10:00:00.000 exactly, so the three headings left also show
    // that the bound itself is included.
    ASSERT_TRUE(ParseSince("2027-01-03 10", later.since));
    EXPECT_EQ(headings(Show(text, later)), 3u);
    JournalFilter otherProcess;
    // The fake disk reports process 4242, so a filter naming process 1 matches no record, whatever
    // its component number.
    ASSERT_TRUE(ParseComponentId("p1:c1", otherProcess));
    EXPECT_TRUE(Show(text, otherProcess).empty());
}

// A time may stop early, so even "3" passes as the first digit of a year, but each character must
// fit its place: "2027-1-3" has a dash where the month's second digit belongs. A component is a
// number with an optional `c`, and a process prefix needs digits of its own, which "p:c3" lacks.
TEST(JournalFilterValues, TakeTheFormsTheUsageShowsAndNothingElse) {
    struct Case {
        std::string_view text;
        bool since;
        bool component;
    };
    const Case cases[] = {
        {"2027", true, true},
        {"2027-01-03T14:00", true, false},
        {"2027-01-03 14:00:00.000Z", true, false},
        {"c3", false, true},
        {"3", true, true},
        {"p4242:c3", false, true},
        {"", false, false},
        {"yesterday", false, false},
        {"2027-1-3", false, false},
        {"p:c3", false, false},
        {"c", false, false},
        {"2027-01-03T14:00:00.000Z+", false, false},
    };
    for (const Case& c : cases) {
        std::string since;
        JournalFilter filter;
        EXPECT_EQ(ParseSince(c.text, since), c.since) << c.text;
        EXPECT_EQ(ParseComponentId(c.text, filter), c.component) << c.text;
    }
}

}  // namespace
}  // namespace quorin::hostcli

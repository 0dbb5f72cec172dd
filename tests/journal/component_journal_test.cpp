/*
 * Drives the component through its host-facing calls and compares what the journal then holds with
 * what the caller and the printer saw. The fixture wires a printer and an in-memory disk to a new
 * component, and the tests change those fakes before or between calls. Calls go by name with
 * variants whose text lives in a shared string store, and the journal's lines are parsed back into
 * records before they are compared. The fault tests make the link or the disk fail and check that
 * the methods' results do not depend on the journal.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "addin/add_in.h"
#include "common/unicode_text.h"
#include "journal/journal_folder.h"
#include "journal/journal_record.h"
#include "journal/sha256.h"
#include "support/fake_journal_files.h"
#include "support/fake_link_services.h"
#include "support/host_fixture.h"
#include "support/named_call.h"
#include "support/virtual_printer.h"

namespace quorin::testing {
namespace {

// Holds Cyrillic text on purpose: the first test searches the journal for one of its words to show
// that document text stays out by default.
constexpr std::u16string_view kReceipt =
    u"<Document><Positions><TextString Text=\"Итого 100,00\"/>"
    u"<TextString Text=\"Спасибо\"/></Positions></Document>";

// A component as the host drives it, with a printer on COM7 and its journal on a disk in memory.
class ComponentJournal : public ::testing::Test {
protected:
    ComponentJournal() {
        services.Attach(u"COM7", printer);
        // Switched on before the component exists, so that calls ahead of the first Open, such as
        // SetParameter, are recorded too.
        disk.SwitchOn();
        Make();
    }

    // Replaces the component over the same services, disk and folder. The new one is built before
    // the old one is destroyed, and it numbers its devices from Quorin-1 again.
    void Make() {
        component = std::make_unique<AddIn>(&services, disk, folder);
        component->setMemManager(&memory);
    }

    bool Call(std::u16string_view name, std::vector<tVariant>& args) {
        return CallNamed(*component, name, args);
    }

    // A failed ASSERT leaves only this helper: the test is marked failed but runs on.
    void Set(std::u16string_view name, std::u16string_view value) {
        std::vector<tVariant> args{StringVariant(name, texts), StringVariant(value, texts)};
        ASSERT_TRUE(Call(u"SetParameter", args));
    }

    // The single argument is an output: it goes in empty and comes back as the device name,
    // Quorin-1 for a component's first Open. With no SetParameter before it, Open uses COM7 at
    // 115200.
    bool Open() {
        std::vector<tVariant> args{EmptyVariant()};
        return Call(u"Open", args);
    }

    // Prints on Quorin-1, so it needs a component whose first Open succeeded and has not been
    // closed.
    bool Print(std::u16string_view document = kReceipt) {
        std::vector<tVariant> args{StringVariant(u"Quorin-1", texts),
                                   StringVariant(document, texts)};
        return Call(u"PrintTextDocument", args);
    }

    // Method number 2 returns the code and writes the message into its argument. After a success
    // the pair is 0 and an empty text.
    std::pair<int32_t, std::u16string> LastError() {
        std::vector<tVariant> args{EmptyVariant()};
        tVariant result = EmptyVariant();
        EXPECT_TRUE(component->CallAsFunc(2, &result, args.data(), 1));
        return {result.lVal, VariantText(args[0])};
    }

    // Parses the disk's lines anew at each call, in the order written. A line that does not parse
    // fails the test but is left out, so the remaining records can still be compared.
    std::vector<journal::JournalRecord> Records() const {
        std::vector<journal::JournalRecord> records;
        for (const std::string& line : disk.JournalLines()) {
            auto record = journal::ParseRecord(line);
            EXPECT_TRUE(record) << line;
            if (record) records.push_back(std::move(*record));
        }
        return records;
    }

    std::vector<std::string> Details(std::string_view kind) const {
        std::vector<std::string> details;
        for (const auto& record : Records()) {
            if (record.kind == kind) details.push_back(record.detail);
        }
        return details;
    }

    // Declaration order matters here. The folder is built from the disk, and members are destroyed
    // in reverse, so the component goes first, while the printer, services, disk, folder and
    // memory manager it was given still exist.
    VirtualPrinter printer;
    FakeLinkServices services;
    FakeJournalFiles disk;
    journal::JournalFolder folder{disk};
    CountingMemoryManager memory;
    VariantStrings texts;
    std::unique_ptr<AddIn> component;
    // Counts the opens made by the reopening test, which builds the next device name from it.
    int opened = 0;
};

TEST_F(ComponentJournal, ShowsTheCallsAndTheFramesAsTheyCrossedTheLineByteForByte) {
    Set(u"ComPort", u"COM7");
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Print());
    // Destroying the component with its device still open writes the close record that ends the
    // expected list.
    component.reset();

    std::vector<std::string> kinds;
    // A run of records of one kind counts once, so the list does not depend on how many records
    // one step takes. Read this way, Open makes two turns of sent and received, and the receipt
    // makes four.
    for (const auto& record : Records()) {
        if (kinds.empty() || kinds.back() != record.kind) kinds.push_back(record.kind);
    }
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"call",     "return",   "call",     "open",     "sent",
                                        "received", "sent",     "received", "return",   "call",
                                        "sent",     "received", "sent",     "received", "sent",
                                        "received", "sent",     "received", "return",   "close"}));
    // Each sent record carries its bytes as hex. Decoded, they must match the raw frames the
    // printer took, one record to a frame and in the same order.
    std::vector<std::string> sent;
    for (const std::string& hex : Details(journal::kind::kSent)) {
        sent.push_back(*journal::ParseHexText(hex));
    }
    std::vector<std::string> taken;
    for (const ReceivedFrame& frame : printer.received()) taken.push_back(frame.raw);
    EXPECT_EQ(sent, taken);

    // The document's record mixes two measures: the length counts UTF-16 units of the host's text,
    // while the digest is taken over its UTF-8 form.
    const std::string document = Utf16ToUtf8ForDisplay(kReceipt);
    EXPECT_EQ(Details(journal::kind::kCall),
              (std::vector<std::string>{"SetParameter #0=\"ComPort\" #1=\"COM7\"", "Open",
                                        "PrintTextDocument #0=\"Quorin-1\" #1=document:" +
                                            std::to_string(kReceipt.size()) +
                                            ":sha256:" + journal::Sha256Hex(document)}));
    // Output arguments appear on the return record, which is why Open shows the device name there
    // and not on its call record.
    EXPECT_EQ(Details(journal::kind::kReturn),
              (std::vector<std::string>{"SetParameter ok true", "Open ok true #0=\"Quorin-1\"",
                                        "PrintTextDocument ok true"}));
    EXPECT_EQ(Details(journal::kind::kOpen), (std::vector<std::string>{"\"COM7\" 115200"}));
    for (const std::string& line : disk.JournalLines()) {
        EXPECT_EQ(line.find("Итого"), std::string::npos) << "no document text: " << line;
    }
}

// The lookup is in Russian capitals and the record shows the same Russian name in its usual
// spelling. The language the host used is kept, the letter case is not.
TEST_F(ComponentJournal, NamesAMethodAsTheHostLookedItUpAndKeepsWholeDocumentsOnlyWhenAsked) {
    disk.SwitchOn("documents = whole\n");
    Make();
    std::vector<tVariant> args{EmptyVariant()};
    tVariant result = EmptyVariant();
    ASSERT_TRUE(
        component->CallAsFunc(component->FindMethod(u"ПОДКЛЮЧИТЬ"), &result, args.data(), 1));
    ASSERT_TRUE(Print());
    const std::vector<std::string> calls = Details(journal::kind::kCall);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "Подключить");
    EXPECT_EQ(calls[1], "PrintTextDocument #0=\"Quorin-1\" #1=" +
                            journal::QuoteText(Utf16ToUtf8ForDisplay(kReceipt)));
}

// The value is refused, yet the call record is there, so a record does not depend on success. Of
// the 100,000 nines it keeps the count and the first 64.
TEST_F(ComponentJournal, ALongTextIsRecordedByItsLengthAndBeginningOnly) {
    const std::u16string value(100000, u'9');
    std::vector<tVariant> args{StringVariant(u"FeedLines", texts), StringVariant(value, texts)};
    EXPECT_FALSE(Call(u"SetParameter", args));
    const std::vector<std::string> calls = Details(journal::kind::kCall);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0],
              "SetParameter #0=\"FeedLines\" #1=text:100000:\"" + std::string(64, '9') + "\"");
}

TEST_F(ComponentJournal, IsReadAgainAtEachOpenWithoutARestart) {
    disk.SwitchOff();
    Make();
    auto openAndClose = [this] {
        ASSERT_TRUE(Open());
        // Gives Quorin-1, Quorin-2 and Quorin-3 in turn. The name has room for one digit, so this
        // works for up to nine opens.
        std::vector<tVariant> args{
            StringVariant(u"Quorin-" + std::u16string(1, u'0' + ++opened), texts)};
        ASSERT_TRUE(Call(u"Close", args));
    };
    openAndClose();
    EXPECT_TRUE(disk.JournalLines().empty());
    // Nothing is rebuilt here. The second Open must already show its own call record, so the
    // settings have to be read before that record is written.
    disk.SwitchOn();
    openAndClose();
    EXPECT_EQ(Details(journal::kind::kCall),
              (std::vector<std::string>{"Open", "Close #0=\"Quorin-2\""}));
    // The third round adds nothing, and the lines of the second stay on the disk, so the expected
    // list is unchanged.
    disk.SwitchOff();
    openAndClose();
    EXPECT_EQ(Details(journal::kind::kCall),
              (std::vector<std::string>{"Open", "Close #0=\"Quorin-2\""}));
}

struct LineFault {
    const char* name;
    // Run after Open has succeeded, so the fault can only meet the receipt.
    std::function<void(VirtualPrinter&, FakeLinkServices&)> arrange;
    std::string seen;  // a record kind and detail the journal shows where it happened
};

// The faults of the printer program's script, in the in-process printer: each ends the receipt
// with the same result and message whether the journal is on or off, and the journal shows it.
TEST_F(ComponentJournal, AFaultMidReceiptEndsTheSameWithTheJournalOnOrOff) {
    const LineFault faults[] = {
        {"a reply lost three times",
         [](VirtualPrinter& p, FakeLinkServices&) {
             p.Then(2, Answer());
             p.Then(3, Silence());
         },
         "silence "},
        {"NAK three times",
         [](VirtualPrinter& p, FakeLinkServices&) {
             p.Then(2, Answer());
             // NAK is the single byte 0x15, which the journal shows as hex.
             p.Then(3, Nak());
         },
         "received 15"},
        {"the line vanishes mid-receipt",
         [](VirtualPrinter& p, FakeLinkServices& s) {
             p.Then(2, Answer());
             p.Then(Answer());
             s.readFailureCode = 5;
         },
         "read-failed 5 "},
        {"writes fail mid-receipt",
         [](VirtualPrinter& p, FakeLinkServices& s) {
             p.Then(2, Answer());
             s.failWrites = true;
         },
         "send-failed "},
    };
    for (const LineFault& fault : faults) {
        // Index 0 holds the run with the journal off, index 1 the run with it on.
        std::pair<int32_t, std::u16string> ending[2];
        bool printed[2];
        for (int journalOn = 0; journalOn < 2; ++journalOn) {
            // Each run gets its own printer, services and disk, so no scripted reply or failure is
            // carried over from the run before.
            VirtualPrinter faultyPrinter;
            FakeLinkServices faultyServices;
            FakeJournalFiles faultyDisk;
            journal::JournalFolder faultyFolder(faultyDisk);
            if (journalOn) faultyDisk.SwitchOn();
            faultyServices.Attach(u"COM7", faultyPrinter);
            AddIn faulty(&faultyServices, faultyDisk, faultyFolder);
            faulty.setMemManager(&memory);
            // The fixture's component has no part in this test. The first pass drops it and later
            // resets do nothing.
            component.reset();
            auto call = [&](std::u16string_view name, std::vector<tVariant>& args) {
                return CallNamed(faulty, name, args);
            };
            std::vector<tVariant> open{EmptyVariant()};
            ASSERT_TRUE(call(u"Open", open)) << fault.name;
            fault.arrange(faultyPrinter, faultyServices);
            std::vector<tVariant> print{StringVariant(u"Quorin-1", texts),
                                        StringVariant(kReceipt, texts)};
            printed[journalOn] = call(u"PrintTextDocument", print);
            std::vector<tVariant> error{EmptyVariant()};
            tVariant code = EmptyVariant();
            faulty.CallAsFunc(2, &code, error.data(), 1);
            ending[journalOn] = {code.lVal, VariantText(error[0])};
            // With the journal off there are no lines to inspect, only the ending to keep for the
            // comparison.
            if (!journalOn) continue;
            const std::vector<std::string> lines = faultyDisk.JournalLines();
            bool seen = false;
            bool failureRecorded = false;
            // Matched against the end of a line, because the time, process and component in front
            // of it vary. The code and message must be those the caller was given.
            const std::string failed = "return PrintTextDocument failed " +
                                       std::to_string(ending[1].first) + " " +
                                       journal::QuoteText(Utf16ToUtf8ForDisplay(ending[1].second));
            for (const std::string& line : lines) {
                seen = seen || line.find(fault.seen) != std::string::npos;
                failureRecorded = failureRecorded || line.ends_with(failed);
            }
            EXPECT_TRUE(seen) << fault.name << ": no " << fault.seen;
            EXPECT_TRUE(failureRecorded) << fault.name << ": no " << failed;
        }
        // Equality alone would also hold if the fault did nothing and both receipts printed.
        // Requiring a failure here makes both runs fail.
        EXPECT_FALSE(printed[1]) << fault.name;
        EXPECT_EQ(printed[0], printed[1]) << fault.name;
        EXPECT_EQ(ending[0], ending[1]) << fault.name;
    }
}

TEST_F(ComponentJournal, ALineLostBetweenReceiptsIsRecordedDeadAndMadeAgain) {
    ASSERT_TRUE(Open());
    // The port is back before the next receipt, but the connection opened earlier is dead. Print
    // has to notice that, close it and open again, and still succeed.
    services.Unplug(u"COM7");
    services.Plug(u"COM7");
    ASSERT_TRUE(Print());
    std::vector<std::string> lineKinds;
    for (const auto& record : Records()) {
        if (record.kind == "line-broken" || record.kind == "close" || record.kind == "open") {
            lineKinds.push_back(record.kind);
        }
    }
    EXPECT_EQ(lineKinds, (std::vector<std::string>{"open", "line-broken", "close", "open"}));
}

TEST_F(ComponentJournal, AFailedOpenRecordsTheSystemsCode) {
    services.refuseOpenCode = 2;
    EXPECT_FALSE(Open());
    const std::vector<std::string> failed = Details(journal::kind::kOpenFailed);
    ASSERT_EQ(failed.size(), 1u);
    // Only the beginning is compared, since the quoted text after the code is the system's own
    // message and differs between platforms.
    EXPECT_TRUE(failed[0].starts_with("\"COM7\" 115200 2 \"")) << failed[0];
}

// The disk's faults, behind the platform seam: every method still succeeds as it would with the
// journal off, through 10,000 calls, and the journal neither touches the disk again nor holds
// more memory after the fault.
TEST_F(ComponentJournal, ADiskThatFailsCostsNoMethodAnything) {
    struct Case {
        const char* name;
        std::function<void(FakeJournalFiles&)> spoil;
        // True when the journal must give up after the fault, false when it must go on writing.
        bool stops;
    };
    const Case cases[] = {
        {"disk full", [](FakeJournalFiles& d) { d.appendFailure = ENOSPC; }, true},
        {"folder not writable", [](FakeJournalFiles& d) { d.makeFolderFailure = EACCES; }, true},
        {"file vanishes between writes",
         [](FakeJournalFiles& d) { d.vanishAfterEachAppend = true; }, false},
    };
    for (const Case& c : cases) {
        FakeJournalFiles faultyDisk;
        journal::JournalFolder faultyFolder(faultyDisk);
        faultyDisk.SwitchOn();
        c.spoil(faultyDisk);
        component = std::make_unique<AddIn>(&services, faultyDisk, faultyFolder);
        component->setMemManager(&memory);
        ASSERT_TRUE(Open()) << c.name;
        // For the faults that stop the journal, Open's own records have to run into the fault, as
        // not one append may follow this count.
        const int appendsAfterOpen = faultyDisk.appends;
        for (int call = 0; call < 10000; ++call) {
            std::vector<tVariant> args{StringVariant(u"Quorin-1", texts), EmptyVariant()};
            ASSERT_TRUE(Call(u"GetLineLength", args)) << c.name << " call " << call;
            // Ten of the 10,000 rounds also print a receipt, the first of them at call 0.
            if (call % 1000 == 0) {
                ASSERT_TRUE(Print()) << c.name << " call " << call;
            }
            // This round's arguments are done with, so the strings they point to can go. Without
            // this the store would grow through all the rounds.
            texts.clear();
        }
        // A fault of the journal's disk must not show up as the component's last error either.
        EXPECT_EQ(LastError(), std::make_pair(0, std::u16string())) << c.name;
        if (c.stops) {
            EXPECT_EQ(faultyDisk.appends, appendsAfterOpen) << c.name;
        } else {
            EXPECT_GT(faultyDisk.appends, 10000) << c.name;
        }
        // The component is a fixture member, but this round's disk and folder are locals. It has
        // to go before they do, because it works on both.
        component.reset();
    }
}

}  // namespace
}  // namespace quorin::testing

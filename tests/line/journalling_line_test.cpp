// The journalling line around whichever line was opened: the same bytes pass, and the journal
// holds them, a serial server's RFC 2217 set-up with its answers included.
#include "line/journalling_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/driver_error.h"
#include "journal/component_journal.h"
#include "journal/journal_folder.h"
#include "journal/journal_record.h"
#include "line/scripted_server.h"
#include "support/fake_journal_files.h"
#include "support/host_fixture.h"
#include "support/virtual_printer.h"

namespace quorin::testing {
namespace {

// The system's way of opening lines, on a scripted serial server and the virtual clock.
class ServerServices final : public line::LinkServices {
public:
    // Both are held by reference and must outlive the services and the lines opened through them.
    ServerServices(ScriptedServer& server, VirtualClock& clock) : server_(server), clock_(clock) {}

    std::unique_ptr<line::PrinterLine> OpenLine(std::u16string_view comPort,
                                                uint32_t baudRate) override {
        return line::OpenPrinterLine(comPort, baudRate, server_, clock_);
    }
    platform::TickClock& Clock() override { return clock_; }
    platform::SocketSystem* PrinterLineSockets() override { return &server_; }

private:
    ScriptedServer& server_;
    VirtualClock& clock_;
};

// The status query with SEQ 119, as the driver frames it.
const std::string kStatusRequest = *journal::ParseHexText("013030323a773030323d053032313703");

// A view of the caller's characters without a copy, so the text must live as long as the span is
// used.
std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class JournallingLine : public ::testing::Test {
protected:
    // The journal, a member, was built before this body ran and so found no settings. It has to
    // read them again after the disk is switched on.
    JournallingLine() {
        server.printer = &printer;
        disk.SwitchOn();
        journal.ReadSettings();
    }

    // The status query once through the line, its reply read back whole.
    std::string Exchange(line::PrinterLine& line) {
        // WriteAll returns the failure if there was one, so an empty result means that everything
        // was written.
        EXPECT_FALSE(line.WriteAll(Bytes(kStatusRequest)));
        std::string reply;
        uint8_t byte = 0;
        while (line.ReadByte(byte)) reply.push_back(static_cast<char>(byte));
        return reply;
    }

    // Each line is parsed and the result used without a check, so the tests must leave only
    // well-formed records.
    std::vector<journal::JournalRecord> Records() {
        std::vector<journal::JournalRecord> records;
        for (const std::string& line : disk.JournalLines())
            records.push_back(*journal::ParseRecord(line));
        return records;
    }

    // The order of these members matters: the server takes the clock, the services take both, the
    // journal takes the disk and folder, and the journalling services take the services and the
    // journal.
    VirtualClock clock{1000000};
    ScriptedServer server{clock};
    VirtualPrinter printer;
    ServerServices services{server, clock};
    FakeJournalFiles disk;
    journal::JournalFolder folder{disk};
    journal::ComponentJournal journal{disk, folder};
    line::JournallingLinkServices journalled{&services, journal};
};

TEST_F(JournallingLine, RecordsTheServersSetUpWithItsAnswersThenTheLinesOwnBytes) {
    std::string reply;
    {
        // The block ends the line's life before the flush, so that its close record is among those
        // written.
        auto line = journalled.OpenLine(u"rfc2217://127.0.0.1:2217", 9600);
        reply = Exchange(*line);
    }
    journal.Flush();
    ASSERT_FALSE(reply.empty());

    std::string setUpSent;
    std::string setUpReceived;
    std::vector<std::string> kinds;
    std::string sent;
    std::string received;
    for (const journal::JournalRecord& record : Records()) {
        // Neighbouring records of one kind count once, so the order can be checked without knowing
        // into how many pieces the bytes were split.
        if (kinds.empty() || kinds.back() != record.kind) kinds.push_back(record.kind);
        // The details of some kinds, such as open, are not hexadecimal. They give an empty string
        // here and are not added to anything.
        const std::string bytes = journal::ParseHexText(record.detail).value_or("");
        if (record.kind == journal::kind::kTelnetSent) setUpSent += bytes;
        if (record.kind == journal::kind::kTelnetReceived) setUpReceived += bytes;
        if (record.kind == journal::kind::kSent) sent += bytes;
        if (record.kind == journal::kind::kReceived) received += bytes;
    }
    ASSERT_GE(kinds.size(), 4u);
    // The negotiation takes place while the line is being opened, so its bytes are recorded ahead
    // of the open record.
    EXPECT_EQ(kinds.front(), "telnet-sent");
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "telnet-received"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "open"), kinds.end());
    EXPECT_EQ(kinds.back(), "close");
    // What the server took is the set-up and then the frame, each recorded once where it went.
    EXPECT_EQ(server.written, setUpSent + sent);
    EXPECT_EQ(sent, kStatusRequest);
    // The reply in the journal is what the reader got, with no Telnet bytes of the set-up among
    // it.
    EXPECT_EQ(received, reply);
    EXPECT_FALSE(setUpReceived.empty());
}

TEST_F(JournallingLine, AFailedOpenIsRecordedWithTheSystemsCodeAndPassesOnUnchanged) {
    server.refuseAtOnce = 111;
    std::string message;
    try {
        journalled.OpenLine(u"rfc2217://127.0.0.1:2217", 9600);
        ADD_FAILURE() << "the open succeeded";
    } catch (const DriverError& error) {
        message = Utf8(error.message());
    }
    journal.Flush();
    const std::vector<journal::JournalRecord> records = Records();
    // A single record: a connection that was refused has no Telnet exchange and no close to tell
    // of.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "open-failed");
    // The detail is the quoted address, the speed, the system's code and the quoted message. The
    // message is the one caught above, which shows that the caller sees the same text as the
    // journal.
    EXPECT_EQ(records[0].detail,
              "\"rfc2217://127.0.0.1:2217\" 9600 111 " + journal::QuoteText(message));
}

TEST_F(JournallingLine, WithTheJournalOffTheLineIsTheOneThatWasOpened) {
    disk.SwitchOff();
    // The fixture has already switched the journal on, so the change counts only after the
    // settings are read again.
    journal.ReadSettings();
    auto line = journalled.OpenLine(u"rfc2217://127.0.0.1:2217", 9600);
    EXPECT_FALSE(Exchange(*line).empty());
    // The line is destroyed before the flush, so a close record would show up if one were still
    // made.
    line.reset();
    journal.Flush();
    EXPECT_TRUE(disk.JournalLines().empty());
    EXPECT_EQ(disk.appends, 0);
}

}  // namespace
}  // namespace quorin::testing

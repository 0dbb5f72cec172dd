/*
 * Runs print jobs over a connection to the fixture's printer and checks which frames reach it, in
 * what order and with what bytes, also when a command fails. Connect opens the connection and
 * marks how many frames the printer had received by then; JobFrames and JobCommands return what
 * came after that mark. A test therefore connects first, then queues replies or sets the status,
 * then runs the job.
 */
#include "link/print_job_runner.h"

#include <memory>
#include <string>
#include <vector>

#include "document/print_job.h"
#include "link/printer_connection.h"
#include "link_test_fixture.h"

namespace quorin::testing {
namespace {

using Commands = std::vector<int32_t>;

class PrintJobRun : public LinkTest {
protected:
    // Opens the connection with the given feed and cut and forgets the connect traffic.
    PrinterConnection& Connect(uint32_t feedLines, bool cutPaper) {
        DriverSettings settings;
        settings.FeedLines = feedLines;
        settings.CutPaper = cutPaper;
        // The new connection is built before the assignment destroys the one held, which would
        // still have the port, so a test that connects repeatedly resets the pointer first.
        connection = std::make_unique<PrinterConnection>(settings, services);
        connectFrames = printer.received().size();
        return *connection;
    }

    // What the job put on the line, after the connect sequence.
    std::vector<ReceivedFrame> JobFrames() const {
        // Copies the tail, so frames that arrive later do not change a result already taken. The
        // mark must not exceed the number of received frames, or the range is invalid.
        return {printer.received().begin() + static_cast<std::ptrdiff_t>(connectFrames),
                printer.received().end()};
    }
    Commands JobCommands() const {
        Commands codes;
        for (const ReceivedFrame& frame : JobFrames()) codes.push_back(frame.command);
        return codes;
    }

    std::unique_ptr<PrinterConnection> connection;
    size_t connectFrames = 0;
};

PrintJob Lines(int count) {
    PrintJob job;
    for (int i = 1; i <= count; ++i)
        job.Add({kTextLineCommand, "line " + std::to_string(i) + "\t"});
    return job;
}

TEST_F(PrintJobRun, StatusThenTheJobThenFeedThenCutGoOnTheWireInOrder) {
    Connect(7, true);
    RunPrintJob(*connection, Lines(1));
    const std::vector<ReceivedFrame> frames = JobFrames();
    ASSERT_EQ(JobCommands(), (Commands{45, 42, 44, 46}));
    EXPECT_EQ(frames[0].data, "");
    EXPECT_EQ(frames[1].data, "line 1\t");
    EXPECT_EQ(frames[2].data, "7\t");
    EXPECT_EQ(frames[3].data, "");
    for (const ReceivedFrame& frame : frames) EXPECT_TRUE(frame.intact);
}

TEST_F(PrintJobRun, FeedAndCutFollowTheConnectionSettings) {
    // Zero feed lines drop command 44 altogether instead of sending a feed of 0, and the cut
    // depends on its own flag alone.
    const struct {
        uint32_t feedLines;
        bool cut;
        Commands wire;
        std::string feedData;
    } cases[] = {
        {0, false, {45, 42, 84}, ""},
        {0, true, {45, 42, 84, 46}, ""},
        {1, false, {45, 42, 84, 44}, "1\t"},
        {12, false, {45, 42, 84, 44}, "12\t"},
        {99, true, {45, 42, 84, 44, 46}, "99\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feedLines);
        Connect(c.feedLines, c.cut);
        RunPrintJob(*connection, {{kTextLineCommand, "a\t"}, {kBarcodeCommand, "b\t"}});
        EXPECT_EQ(JobCommands(), c.wire);
        if (!c.feedData.empty()) {
            // Index 3 is the feed: 0 is the status query, and 1 and 2 are the job's two commands.
            EXPECT_EQ(JobFrames().at(3).data, c.feedData);
        }
        connection.reset();
    }
}

TEST_F(PrintJobRun, CommandsGoOutWithTheirCodesAndBytesUnchanged) {
    Connect(0, false);
    const PrintJob job = {
        {kTextLineCommand, std::string("\x01\x03\x04\x05\x15\x16\xff\t", 8)},
        {kBarcodeCommand, "1\t2\t3\t"},
        {7, ""},
        {kTextLineCommand, std::string(496, 'w')},
    };
    RunPrintJob(*connection, job);
    const std::vector<ReceivedFrame> frames = JobFrames();
    // One status query plus four commands; with feed 0 and no cut nothing follows them, and frame
    // i + 1 belongs to command i.
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < job.size(); ++i) {
        EXPECT_EQ(frames[i + 1].command, job[i].command);
        EXPECT_EQ(frames[i + 1].data, job[i].data);
    }
}

TEST_F(PrintJobRun, EmptyJobSendsNothingAtAll) {
    // Feed and cut are switched on, so an empty job is seen to skip them as well as the status
    // query.
    Connect(7, true);
    const size_t writesBefore = printer.writes().size();
    RunPrintJob(*connection, {});
    EXPECT_EQ(printer.writes().size(), writesBefore);
}

TEST_F(PrintJobRun, StatusBitsThatForbidPrintingStopTheJobBeforeItStarts) {
    const std::u16string fiscal = u"На ЗОРМ открыт фискальный чек";
    const std::u16string service = u"На ЗОРМ открыт служебный чек";
    const std::u16string unavailable =
        u"Печать недоступна. Проверьте бумагу, крышку и механизм печати";
    // The messages have an order of precedence: bit 0x08 of byte 2 gives the fiscal one, then 0x20
    // the service one, then 0x01 there, or 0x10 or 0x40 in byte 0, the unavailable one. So 0x28
    // reports fiscal and 0x21 service. The last row, 0xAF and 0xD6, sets every bit of the two
    // bytes except these five, and the job prints.
    const struct {
        uint8_t byte0;
        uint8_t byte2;
        std::u16string message;  // empty: the job prints
    } cases[] = {
        {0x00, 0x08, fiscal},      {0x00, 0x28, fiscal},      {0xFF, 0xFF, fiscal},
        {0x00, 0x20, service},     {0x00, 0x21, service},     {0x50, 0x20, service},
        {0x00, 0x01, unavailable}, {0x10, 0x00, unavailable}, {0x40, 0x00, unavailable},
        {0x50, 0x00, unavailable}, {0x00, 0x00, u""},         {0x20, 0x00, u""},
        {0xAF, 0xD6, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "byte 0 " << int{c.byte0} << ", byte 2 " << int{c.byte2});
        Connect(7, true);
        // Set after Connect, whose probe also sends 45, so that only the job's own query gets
        // these bits.
        printer.status = std::string(8, '\0');
        printer.status[0] = static_cast<char>(c.byte0);
        printer.status[2] = static_cast<char>(c.byte2);
        // Bits the driver does not read are set around the ones it does.
        printer.status[1] = printer.status[3] = '\xff';
        if (c.message.empty()) {
            RunPrintJob(*connection, Lines(1));
            EXPECT_EQ(JobCommands(), (Commands{45, 42, 44, 46}));
        } else {
            const DriverError error = FailureOf([&] { RunPrintJob(*connection, Lines(1)); });
            EXPECT_EQ(error.message(), c.message) << Utf8(error.message());
            EXPECT_EQ(error.code(), -1);
            EXPECT_EQ(JobCommands(), (Commands{45}));
        }
        connection.reset();
        printer.status = std::string(8, '\0');
    }
}

TEST_F(PrintJobRun, PrinterErrorMidJobStopsEverythingAfterIt) {
    Connect(7, true);
    printer.errorTexts[21] = Cp1251(u"Нет бумаги");
    printer.Then(3, Answer());  // status, lines 1 and 2
    printer.Then(Refuse(21));
    const DriverError error = FailureOf([&] { RunPrintJob(*connection, Lines(5)); });
    EXPECT_EQ(error.message(), u"Ошибка ЗОРМ 21 — Нет бумаги") << Utf8(error.message());
    EXPECT_EQ(error.code(), 21);
    const std::vector<ReceivedFrame> frames = JobFrames();
    ASSERT_EQ(JobCommands(), (Commands{45, 42, 42, 42, 100}));
    EXPECT_EQ(frames[3].data, "line 3\t");
}

TEST_F(PrintJobRun, FailedFeedSendsNoCutAndFailedCutKeepsWhatWasPrinted) {
    Connect(7, true);
    printer.Then(2, Answer());
    printer.Then(Refuse(4));
    EXPECT_EQ(FailureOf([&] { RunPrintJob(*connection, Lines(1)); }).code(), 4);
    EXPECT_EQ(JobCommands(), (Commands{45, 42, 44, 100}));

    // The connection is reused, so the mark moves past the first job's frames. One more answer
    // lets the feed through and puts the refusal on the cut.
    connectFrames = printer.received().size();
    printer.Then(3, Answer());
    printer.Then(Refuse(6));
    EXPECT_EQ(FailureOf([&] { RunPrintJob(*connection, Lines(1)); }).code(), 6);
    EXPECT_EQ(JobCommands(), (Commands{45, 42, 44, 46, 100}));
}

TEST_F(PrintJobRun, UnansweredStatusQueryPrintsNothing) {
    Connect(7, true);
    // Three silences use up the tries of one command, so the query appears three times and the job
    // is given up.
    printer.Then(3, Silence());
    const DriverError error = FailureOf([&] { RunPrintJob(*connection, Lines(2)); });
    EXPECT_EQ(error.message(),
              u"ЗОРМ не подтвердил команду 002=. Проверьте ленту перед повторной печатью");
    EXPECT_EQ(JobCommands(), (Commands{45, 45, 45}));
}

TEST_F(PrintJobRun, ConnectionStaysUsableAfterAFailedJob) {
    Connect(0, false);
    printer.Then(Answer());
    printer.Then(Refuse(30));
    FailureOf([&] { RunPrintJob(*connection, Lines(2)); });
    connectFrames = printer.received().size();
    RunPrintJob(*connection, Lines(2));
    EXPECT_EQ(JobCommands(), (Commands{45, 42, 42}));
    EXPECT_TRUE(services.Holds(u"COM7"));
}

}  // namespace
}  // namespace quorin::testing

/*
 * Checks that opening a PrinterConnection opens the port, probes the printer with 45 and reads its
 * width with 255, that a failure at these steps releases the port, and how the model name is read.
 * Connect builds from the fixture's settings, so a test changes those beforehand. Queued printer
 * replies are taken in sending order: on opening, the first goes to the probe and the second to
 * the width query.
 */
#include "link/printer_connection.h"

#include <memory>
#include <string>
#include <vector>

#include "link_test_fixture.h"

namespace quorin::testing {
namespace {

class PrinterConnectionTest : public LinkTest {
protected:
    // The port is held for as long as the returned pointer lives, so it must be dropped before the
    // next call.
    std::unique_ptr<PrinterConnection> Connect() {
        return std::make_unique<PrinterConnection>(settings, services);
    }

    // Opening fails with exactly this error and leaves no port open behind it.
    void ExpectConnectFailure(const std::u16string& message, int32_t code = -1) {
        const DriverError error = FailureOf([&] { Connect(); });
        EXPECT_EQ(error.message(), message) << Utf8(error.message());
        EXPECT_EQ(error.code(), code);
        // A constructor that throws never gets its destructor run, so the port must be released by
        // what was already built. Comparing the counts also fits failures before the open, where
        // both stay 0.
        EXPECT_EQ(services.closes, services.opens);
        EXPECT_FALSE(services.Holds(u"COM7"));
    }

    DriverSettings settings;
};

TEST_F(PrinterConnectionTest, ConnectProbesThePrinterAndReadsItsWidth) {
    settings.BaudRate = 9600;
    const auto connection = Connect();
    EXPECT_EQ(services.lastBaudRate, 9600u);
    EXPECT_TRUE(services.Holds(u"COM7"));
    ASSERT_EQ(printer.commands(), (std::vector<int32_t>{45, 255}));
    EXPECT_EQ(Frame(0).data, "");
    // 12 letters, a tab, "0" and two tabs make the 16 bytes; the last field is empty.
    EXPECT_EQ(Frame(1).data, std::string("PrintColumns\t0\t\t", 16));
    EXPECT_EQ(connection->printerColumns(), 48u);
    EXPECT_EQ(connection->effectiveWidth(), 48u);
}

TEST_F(PrinterConnectionTest, EffectiveWidthIsTheRequestedOneWhereThePrinterAllowsIt) {
    // The result is the smaller of the two widths, with a requested 0 meaning the printer's own:
    // against 48 columns, 64 gives 48 and 32 gives 32.
    const struct {
        uint32_t lineLength;
        std::string columns;
        uint32_t effective;
    } cases[] = {
        {0, "48", 48}, {32, "48", 32}, {48, "48", 48},    {64, "48", 48},
        {0, "1", 1},   {200, "1", 1},  {200, "200", 200}, {1, "200", 1},
    };
    for (const auto& c : cases) {
        settings.LineLength = c.lineLength;
        printer.columns = c.columns;
        const auto connection = Connect();
        EXPECT_EQ(connection->effectiveWidth(), c.effective) << c.lineLength << " " << c.columns;
        EXPECT_EQ(connection->printerColumns(), std::stoul(c.columns));
    }
}

TEST_F(PrinterConnectionTest, ConnectionKeepsTheSettingsItWasOpenedWith) {
    settings.FeedLines = 3;
    const auto connection = Connect();
    settings.FeedLines = 9;
    settings.LineLength = 20;
    EXPECT_EQ(connection->settings().FeedLines, 3u);
    EXPECT_EQ(connection->effectiveWidth(), 48u);
}

TEST_F(PrinterConnectionTest, DestroyingTheConnectionClosesItsPort) {
    auto connection = Connect();
    EXPECT_EQ(services.opens, 1);
    EXPECT_EQ(services.closes, 0);
    connection.reset();
    EXPECT_EQ(services.closes, 1);
    EXPECT_FALSE(services.Holds(u"COM7"));
}

TEST_F(PrinterConnectionTest, PortThatCannotBeOpenedOrConfiguredLeavesNothingOpen) {
    services.refuseOpenCode = 5;
    ExpectConnectFailure(u"Не удалось открыть COM7 (Linux 5)");
    // Lets the second attempt get past opening to the configuring step. That refusal leaves opens
    // at 0 too, since the fake services count a port only once it is configured.
    services.refuseOpenCode.reset();
    services.refuseConfigureCode = 87;
    ExpectConnectFailure(u"Не удалось настроить COM7 (Linux 87)");
    EXPECT_EQ(services.opens, 0);
    EXPECT_TRUE(printer.received().empty());
}

TEST_F(PrinterConnectionTest, PortWithoutADeviceFailsWithTheSystemCode) {
    // The system's 2 shows up in the message only; the error code stays -1.
    settings.ComPort = u"COM12";
    ExpectConnectFailure(u"Не удалось открыть COM12 (Linux 2)");
}

TEST_F(PrinterConnectionTest, PrintColumnsOutsideOneToTwoHundredIsRefused) {
    // The width is the second field. Values outside 1 to 200 are told apart from text that is not
    // a plain number, such as " 48", from a missing field, and from a last field without its
    // closing tab.
    const struct {
        std::string reply;
        std::u16string message;
    } cases[] = {
        {"0\t0\t", u"Недопустимое значение PrintColumns"},
        {"0\t201\t", u"Недопустимое значение PrintColumns"},
        {"0\t-48\t", u"Недопустимое значение PrintColumns"},
        {"0\t2147483647\t", u"Недопустимое значение PrintColumns"},
        {"0\t48x\t", u"ЗОРМ вернул некорректный числовой параметр"},
        {"0\t\t", u"ЗОРМ вернул некорректный числовой параметр"},
        {"0\t 48\t", u"ЗОРМ вернул некорректный числовой параметр"},
        {"0\t", u"ЗОРМ не вернул PrintColumns"},
        {"0\tPrintColumns", u"Некорректный формат полей ответа Quorin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        printer.Then(Answer());
        printer.Then(AnswerWith(c.reply));
        ExpectConnectFailure(c.message);
    }
}

TEST_F(PrinterConnectionTest, PrinterThatRefusesTheProbeFailsWithItsCodeAndFreesThePort) {
    printer.errorTexts[16] = Cp1251(u"Открыт чек");
    printer.Then(Refuse(16));
    ExpectConnectFailure(u"Ошибка ЗОРМ 16 — Открыт чек", 16);
    EXPECT_EQ(printer.commands(), (std::vector<int32_t>{45, 100}));
    // The port is free again: the next attempt gets it.
    EXPECT_EQ(Connect()->effectiveWidth(), 48u);
}

TEST_F(PrinterConnectionTest, SilentPrinterFailsTheProbeAndFreesThePort) {
    printer.Otherwise(Silence());
    ExpectConnectFailure(
        u"ЗОРМ не подтвердил команду 002=. Проверьте ленту перед повторной печатью");
    // No 100 follows, as silence gives no error code to look up.
    EXPECT_EQ(printer.commands(), (std::vector<int32_t>{45, 45, 45}));
}

TEST_F(PrinterConnectionTest, RefusedWidthQueryFailsWithThePrinterCode) {
    printer.Then(Answer());
    printer.Then(Refuse(-3));
    // Command 100, which asks for the error text, goes unanswered in all three tries; the message
    // then has the number alone and the code -3 survives.
    printer.Then(3, Silence());
    ExpectConnectFailure(u"Ошибка ЗОРМ -3", -3);
}

TEST_F(PrinterConnectionTest, ModelNameIsTheSecondFieldInCodePage1251) {
    const struct {
        std::string reply;
        std::u16string model;
    } cases[] = {
        {"0\t" + Cp1251(u"ЗОРМ-Ф «Ёлка»") + "\t", u"ЗОРМ-Ф «Ёлка»"},
        {"0\t\t", u""},
        {"0\tZORM-02\textra\t", u"ZORM-02"},
    };
    const auto connection = Connect();
    for (const auto& c : cases) {
        // Queued after the connection is open, or the probe would take it.
        printer.Then(AnswerWith(c.reply));
        EXPECT_EQ(ReadModelName(connection->link()), c.model) << Utf8(c.model);
        EXPECT_EQ(printer.received().back().command, 90);
        EXPECT_EQ(printer.received().back().data, "1\t");
    }
}

TEST_F(PrinterConnectionTest, ModelNameReplyWithOnlyTheResultCodeFails) {
    const auto connection = Connect();
    printer.Then(AnswerWith("0\t"));
    const DriverError error = FailureOf([&] { ReadModelName(connection->link()); });
    EXPECT_EQ(error.message(), u"ЗОРМ не вернул название модели") << Utf8(error.message());
    EXPECT_EQ(error.code(), -1);
    EXPECT_TRUE(services.Holds(u"COM7")) << "the caller decides when to close";
}

}  // namespace
}  // namespace quorin::testing

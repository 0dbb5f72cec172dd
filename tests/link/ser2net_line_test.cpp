// The Linux build's network port against a real serial server: ser2net, in RFC 2217 and in raw
// TCP mode on 127.0.0.1, in front of the virtual printer program's pseudo-terminal. Each receipt
// must reach the paper whole with every command carried out exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "addin/add_in.h"
#include "line/line_opener.h"
#include "support/call_timer.h"
#include "support/host_fixture.h"
#include "support/printer_program.h"
#include "support/pty_host.h"
#include "support/ser2net_server.h"

namespace quorin::testing {
namespace {

using Mode = Ser2netServer::Mode;

// The speed ser2net's port starts at in RFC 2217 mode: only the driver's set-up makes the line
// right, and the printer understands no other speed than the one it is told.
constexpr uint32_t kServerDefaultBaud = 1200;

std::u16string Ascii(const std::string& text) { return {text.begin(), text.end()}; }

// `count` characters of a repeating pattern.
std::u16string Pattern(std::u16string_view pattern, size_t count) {
    std::u16string text;
    while (text.size() < count) text += pattern;
    return text.substr(0, count);
}

// The printer program, ser2net in front of it and the driver with its ComPort set to the server.
class Ser2netLine {
public:
    Ser2netLine(Mode mode, uint32_t baud, std::vector<std::string> printerOptions,
                const std::string& script = {}, unsigned idleTimeoutSeconds = 0)
        : mode_(mode),
          serverBaud_(mode == Mode::kRfc2217 ? kServerDefaultBaud : baud),
          idleTimeoutSeconds_(idleTimeoutSeconds) {
        std::string rules = script;
        if (mode == Mode::kRfc2217) rules += "line-speed baud=" + std::to_string(baud) + "\n";
        if (!rules.empty()) {
            std::ofstream(folder_.path() / "script") << rules;
            printerOptions.insert(printerOptions.end(),
                                  {"--script", (folder_.path() / "script").string()});
        }
        printer_ = std::make_unique<PrinterProgram>(QUORIN_VIRTUAL_PRINTER, folder_.path(),
                                                    printerOptions);
        if (printer_->devicePath().empty()) return;
        server_ = std::make_unique<Ser2netServer>(mode, printer_->devicePath(), serverBaud_,
                                                  folder_.path(), 0, idleTimeoutSeconds_);
        Set(u"ComPort", server_->ComPort());
        Set(u"BaudRate", Ascii(std::to_string(baud)));
    }

    // Empty when everything is up, else why not.
    std::string problem() const {
        if (!printer_->problem().empty()) return printer_->problem();
        return server_->problem();
    }

    void Set(std::u16string_view name, std::u16string_view value) {
        std::vector<tVariant> setting{StringVariant(std::u16string(name), host.texts),
                                      StringVariant(std::u16string(value), host.texts)};
        EXPECT_TRUE(host.Call(u"SetParameter", setting)) << Utf8(host.LastErrorMessage());
    }

    // The device id, or empty when Open failed.
    std::u16string Open() { return host.Open(); }
    bool Print(const std::u16string& id, const std::u16string& document) {
        return host.Print(id, document);
    }

    PrinterProgram& printer() { return *printer_; }
    Ser2netServer& server() { return *server_; }

    // The server ended and started again on its port, as a restarted ser2net or device server.
    void RestartServer() {
        const uint16_t port = server_->port();
        server_->Kill();
        server_ = std::make_unique<Ser2netServer>(mode_, printer_->devicePath(), serverBaud_,
                                                  folder_.path(), port, idleTimeoutSeconds_);
    }

    // The endpoint messages name: ADDRESS:PORT.
    std::string Endpoint() const {
        const std::string url = Utf8(server_->ComPort());
        return url.substr(url.find("://") + 3);
    }

    AddIn component{&line::SystemLinkServices()};
    HostCalls host{component};

private:
    Mode mode_;
    uint32_t serverBaud_;
    unsigned idleTimeoutSeconds_;
    TemporaryFolder folder_;
    std::unique_ptr<PrinterProgram> printer_;
    std::unique_ptr<Ser2netServer> server_;
};

// The commands of the printer's log, in order ("45", "255", "42", ...); a line that is no
// carried-out frame is kept whole so that a comparison shows it.
std::vector<std::string> Commands(const std::vector<std::string>& log) {
    std::vector<std::string> commands;
    for (const std::string& line : log) {
        const size_t at = line.find(" CMD=");
        const bool answered = line.find("=> reply DATA=\"0\\t") != std::string::npos;
        if (at == std::string::npos || !answered || line.find("earlier one") != std::string::npos) {
            commands.push_back(line);
            continue;
        }
        commands.push_back(line.substr(at + 5, line.find(' ', at + 5) - at - 5));
    }
    return commands;
}

std::u16string Document(const std::vector<std::u16string>& positions) {
    std::u16string document = u"<Document><Positions>";
    for (const std::u16string& position : positions) document += position;
    return document + u"</Positions></Document>";
}

std::u16string TextLine(const std::u16string& text) {
    return u"<TextString Text=\"" + text + u"\"/>";
}

// Prints five lines while a thread kills the server once the printer has taken the third; whether
// the call succeeded.
bool PrintKillingTheServerAtTheThirdLine(Ser2netLine& line, const std::u16string& id) {
    std::atomic<bool> printing = true;
    std::thread killer([&] {
        for (int wait = 0; wait < 1000 && printing; ++wait) {
            const std::vector<std::string> log = line.printer().LogLines();
            if (std::count_if(log.begin(), log.end(), [](const std::string& entry) {
                    return entry.find(" CMD=42 ") != std::string::npos;
                }) == 3) {
                line.server().Kill();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const bool printed = line.Print(
        id, Document({TextLine(u"Строка 1"), TextLine(u"Строка 2"), TextLine(u"Строка 3"),
                      TextLine(u"Строка 4"), TextLine(u"Строка 5")}));
    printing = false;
    killer.join();
    return printed;
}

class Ser2netPort : public ::testing::TestWithParam<Mode> {};

INSTANTIATE_TEST_SUITE_P(Modes, Ser2netPort, ::testing::Values(Mode::kRfc2217, Mode::kRawTcp),
                         [](const auto& info) {
                             return info.param == Mode::kRfc2217 ? "Rfc2217" : "RawTcp";
                         });

// The longest frames a document makes, the printer a line at the speed both ways.
TEST_P(Ser2netPort, LongestFramesPrintExactlyOnceOnAPacedLine) {
    for (const uint32_t baud : {9600u, 115200u}) {
        SCOPED_TRACE(baud);
        Ser2netLine line(GetParam(), baud,
                         {"--pace-baud", std::to_string(baud), "--columns", "200"});
        ASSERT_EQ(line.problem(), "");
        line.Set(u"FeedLines", u"7");
        const std::u16string id = line.Open();
        ASSERT_FALSE(id.empty()) << Utf8(line.host.LastErrorMessage());
        const std::u16string widest(200, u'Ж');
        EXPECT_TRUE(line.Print(
            id, Document({TextLine(widest),
                          u"<Barcode BarcodeType=\"QR\" Barcode=\"https://check.example.kz/r?" +
                              Pattern(u"n=000487/s=", 279 - 27) + u"\"/>",
                          u"<Barcode BarcodeType=\"PDF417\" Barcode=\"" +
                              Pattern(u"ZORM-PDF417-", 400) + u"\"/>"})))
            << Utf8(line.host.LastErrorMessage());
        EXPECT_EQ(Commands(line.printer().LogLines()),
                  (std::vector<std::string>{"45", "255", "45", "42", "84", "84", "44"}));
        const std::vector<std::string> paper = line.printer().PaperLines();
        ASSERT_EQ(paper.size(), 4u);
        EXPECT_EQ(paper[0], Utf8(widest));
        EXPECT_EQ(paper[3], "[feed 7]");
    }
}

// "я" is 0xFF in code page 1251, the Telnet IAC byte: every line carries it many times, and the
// sequence numbers pass 255 on the way.
TEST_P(Ser2netPort, AReceiptFullOfTheIacLetterPrintsWholeWithNoFrameSentTwice) {
    constexpr int kLines = 300;
    Ser2netLine line(GetParam(), 115200, {"--pace-baud", "115200"});
    ASSERT_EQ(line.problem(), "");
    line.Set(u"FeedLines", u"0");
    std::vector<std::u16string> texts;
    std::vector<std::u16string> positions;
    for (int number = 1; number <= kLines; ++number) {
        texts.push_back(u"Строка " + Ascii(std::to_string(number)) + u": " + Pattern(u"яЯя", 30));
        positions.push_back(TextLine(texts.back()));
    }
    const std::u16string id = line.Open();
    ASSERT_FALSE(id.empty()) << Utf8(line.host.LastErrorMessage());
    EXPECT_TRUE(line.Print(id, Document(positions))) << Utf8(line.host.LastErrorMessage());

    std::vector<std::string> expected = {"45", "255", "45"};
    expected.insert(expected.end(), kLines, "42");
    EXPECT_EQ(Commands(line.printer().LogLines()), expected);
    std::vector<std::string> printed;
    for (const std::u16string& text : texts) printed.push_back(Utf8(text));
    EXPECT_EQ(line.printer().PaperLines(), printed);
}

// The server goes while the printer keeps the driver waiting on the third line: the call ends at
// once with the server's end, and nothing is sent again.
TEST_P(Ser2netPort, AServerKilledInTheMiddleOfAReceiptEndsItAtOnce) {
    Ser2netLine line(GetParam(), 115200, {}, "syn cmd=42 nth=3 ms=60000\n");
    ASSERT_EQ(line.problem(), "");
    line.Set(u"FeedLines", u"0");
    const std::u16string id = line.Open();
    ASSERT_FALSE(id.empty()) << Utf8(line.host.LastErrorMessage());

    EXPECT_FALSE(PrintKillingTheServerAtTheThirdLine(line, id));
    const std::string endpoint = line.Endpoint();
    const std::string message = Utf8(line.host.LastErrorMessage());
    // Killed with nothing left unread it closes the stream; with bytes unread, a reset.
    EXPECT_TRUE(message == "Сервер " + endpoint + " закрыл соединение" ||
                message == "Связь с " + endpoint + " прервана (Linux 104)")
        << message;
    EXPECT_EQ(Commands(line.printer().LogLines()),
              (std::vector<std::string>{"45", "255", "45", "42", "42", "42"}));
    EXPECT_EQ(line.printer().PaperLines(),
              (std::vector<std::string>{"Строка 1", "Строка 2", "Строка 3"}));
}

const std::vector<std::string> kConnectSequence = {"45", "255"};
const std::vector<std::string> kOneLineReceipt = {"45", "42"};

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::vector<std::string>>& rest) {
    for (const auto& part : rest) first.insert(first.end(), part.begin(), part.end());
    return first;
}

// The connection ends between two receipts: the server restarted on its port, or ser2net's
// `timeout` closing a connection that carried nothing for a second. The next receipt finds it
// ended, connects again before it sends anything, and prints once, under the same device id.
TEST_P(Ser2netPort, AConnectionEndedBetweenReceiptsIsMadeAgainByTheNextReceipt) {
    const struct {
        const char* what;
        unsigned idleTimeoutSeconds;
    } cases[] = {{"ser2net restarted", 0}, {"ser2net timeout", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ser2netLine line(GetParam(), 115200, {"--pace-baud", "115200"}, {}, c.idleTimeoutSeconds);
        ASSERT_EQ(line.problem(), "");
        line.Set(u"FeedLines", u"0");
        const std::u16string id = line.Open();
        ASSERT_FALSE(id.empty()) << Utf8(line.host.LastErrorMessage());
        ASSERT_TRUE(line.Print(id, Document({TextLine(u"Первый чек")})))
            << Utf8(line.host.LastErrorMessage());
        if (c.idleTimeoutSeconds == 0) {
            line.RestartServer();
            ASSERT_EQ(line.server().problem(), "");
        } else {
            // Waiting for the server's own idle timer, which counts in whole seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        }
        const CallTimer timer;
        EXPECT_TRUE(line.Print(id, Document({TextLine(u"Второй чек")})))
            << Utf8(line.host.LastErrorMessage());
        const std::string scenario =
            std::string(c.what) + (GetParam() == Mode::kRfc2217 ? ", rfc2217" : ", socket");
        ReportHealedCall(scenario.c_str(), timer.Ms());
        EXPECT_EQ(Commands(line.printer().LogLines()),
                  Joined(kConnectSequence, {kOneLineReceipt, kConnectSequence, kOneLineReceipt}));
        EXPECT_EQ(line.printer().PaperLines(),
                  (std::vector<std::string>{"Первый чек", "Второй чек"}));
    }
}

// The server goes while the printer holds the third line: that call fails as it always did. The
// next receipt, once the server is back, connects again and prints; nothing of the first is sent
// again.
TEST_P(Ser2netPort, AServerLostMidReceiptFailsThatReceiptAndTheNextOnePrintsOnce) {
    Ser2netLine line(GetParam(), 115200, {}, "syn cmd=42 nth=3 ms=500\n");
    ASSERT_EQ(line.problem(), "");
    line.Set(u"FeedLines", u"0");
    const std::u16string id = line.Open();
    ASSERT_FALSE(id.empty()) << Utf8(line.host.LastErrorMessage());
    EXPECT_FALSE(PrintKillingTheServerAtTheThirdLine(line, id));
    const std::string message = Utf8(line.host.LastErrorMessage());
    EXPECT_TRUE(message == "Сервер " + line.Endpoint() + " закрыл соединение" ||
                message == "Связь с " + line.Endpoint() + " прервана (Linux 104)")
        << message;

    line.RestartServer();
    ASSERT_EQ(line.server().problem(), "");
    // The printer has answered the third line by now; its late reply is no answer to anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const CallTimer timer;
    EXPECT_TRUE(line.Print(id, Document({TextLine(u"Второй чек")})))
        << Utf8(line.host.LastErrorMessage());
    ReportHealedCall(GetParam() == Mode::kRfc2217 ? "after a mid-receipt loss, rfc2217"
                                                  : "after a mid-receipt loss, socket",
                     timer.Ms());
    const std::vector<std::string> paper = line.printer().PaperLines();
    EXPECT_EQ(paper, (std::vector<std::string>{"Строка 1", "Строка 2", "Строка 3", "Второй чек"}));
}

// A server that is down: the receipt fails with the connect's own message within the connect's
// bound and prints nothing; once the server is back the same id prints.
TEST_P(Ser2netPort, AServerThatIsDownFailsTheReceiptWithItsMessageUntilItIsBack) {
    Ser2netLine line(GetParam(), 115200, {});
    ASSERT_EQ(line.problem(), "");
    line.Set(u"FeedLines", u"0");
    const std::u16string id = line.Open();
    ASSERT_FALSE(id.empty()) << Utf8(line.host.LastErrorMessage());
    const uint16_t port = line.server().port();
    line.server().Kill();
    const CallTimer failing;
    EXPECT_FALSE(line.Print(id, Document({TextLine(u"Не напечатан")})));
    EXPECT_LT(failing.Ms(), 3500);
    EXPECT_EQ(Utf8(line.host.LastErrorMessage()),
              "Не удалось подключиться к 127.0.0.1:" + std::to_string(port) + " (Linux 111)");
    EXPECT_EQ(line.printer().PaperLines(), std::vector<std::string>{});

    line.RestartServer();
    ASSERT_EQ(line.server().problem(), "");
    EXPECT_TRUE(line.Print(id, Document({TextLine(u"Второй чек")})))
        << Utf8(line.host.LastErrorMessage());
    EXPECT_EQ(line.printer().PaperLines(), (std::vector<std::string>{"Второй чек"}));
}

// socket:// at ser2net in Telnet mode is refused at Open, before any receipt could lose its "я".
TEST(Ser2netScheme, SocketSchemeAtAnRfc2217ServerFailsAtOpenNamingTheFix) {
    Ser2netLine line(Mode::kRfc2217, 115200, {});
    ASSERT_EQ(line.problem(), "");
    const std::string endpoint = line.Endpoint();
    line.Set(u"ComPort", Ascii("socket://" + endpoint));
    EXPECT_TRUE(line.Open().empty());
    EXPECT_EQ(Utf8(line.host.LastErrorMessage()), "Сервер " + endpoint +
                                                      " отвечает по протоколу RFC 2217: укажите "
                                                      "rfc2217://" +
                                                      endpoint);
    std::vector<tVariant> test{EmptyVariant(), EmptyVariant()};
    EXPECT_FALSE(line.host.Call(u"DeviceTest", test));
    EXPECT_EQ(Utf8(VariantText(test[0])), Utf8(line.host.LastErrorMessage()));
    EXPECT_EQ(line.printer().PaperLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorin::testing

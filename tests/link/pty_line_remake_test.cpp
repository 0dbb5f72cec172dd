// A printer on a pseudo-terminal that goes away and comes back at the same path, as a USB-serial
// adapter pulled and plugged in again (a /dev/serial/by-id/ link follows it): the driver's real
// POSIX port code notices the dead terminal before the next receipt and opens the path again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "addin/add_in.h"
#include "support/call_timer.h"
#include "support/host_fixture.h"
#include "support/printer_program.h"
#include "support/pty_host.h"
#include "support/pty_printer.h"

namespace quorin::testing {
namespace {

std::u16string Receipt(const std::u16string& text) {
    return u"<Document><Positions><TextString Text=\"" + text + u"\"/></Positions></Document>";
}

// The virtual printer program behind a link of its own that the driver's COM7 names; each
// printer started again gets a new pseudo-terminal behind the same link, and a paper of its own.
class ReplugablePrinter {
public:
    ReplugablePrinter() {
        std::vector<tVariant> noFeed = Setting(u"FeedLines", u"0");
        EXPECT_TRUE(host.Call(u"SetParameter", noFeed));
    }

    std::string LinkPath() const { return (links_.path() / "printer").string(); }

    // A new printer program at the link; the old one must be gone.
    std::string PlugIn(const std::vector<std::string>& options = {}) {
        // Paced as a real line at the driver's default speed, so the times reported are a line's.
        std::vector<std::string> all = {"--link", LinkPath(), "--pace-baud", "115200"};
        all.insert(all.end(), options.begin(), options.end());
        papers_.push_back(std::make_unique<TemporaryFolder>());
        printer_ =
            std::make_unique<PrinterProgram>(QUORIN_VIRTUAL_PRINTER, papers_.back()->path(), all);
        return printer_->problem();
    }

    // The printer's terminal closes, as the device goes; what it printed stays readable.
    void Pull() {
        paperOfPulled_.push_back(printer_->PaperLines());
        printer_.reset();
    }

    std::vector<std::string> Paper() const { return printer_->PaperLines(); }
    const std::vector<std::vector<std::string>>& PulledPapers() const { return paperOfPulled_; }

    std::u16string Open() { return host.Open(); }
    bool Print(const std::u16string& id, const std::u16string& document) {
        return host.Print(id, document);
    }

private:
    std::vector<tVariant> Setting(std::u16string_view name, std::u16string_view value) {
        return {StringVariant(std::u16string(name), host.texts),
                StringVariant(std::u16string(value), host.texts)};
    }

    TemporaryFolder links_;
    std::unique_ptr<PtyLinkServices> services_ = std::make_unique<PtyLinkServices>(LinkPath());
    std::vector<std::unique_ptr<TemporaryFolder>> papers_;
    std::unique_ptr<PrinterProgram> printer_;
    std::vector<std::vector<std::string>> paperOfPulled_;

public:
    AddIn component{services_.get()};
    HostCalls host{component};
};

TEST(PtyLineRemake, APrinterPluggedBackBetweenReceiptsPrintsTheNextOneOnceWithoutCloseOrOpen) {
    ReplugablePrinter printer;
    ASSERT_EQ(printer.PlugIn(), "");
    const std::u16string id = printer.Open();
    ASSERT_FALSE(id.empty()) << Utf8(printer.host.LastErrorMessage());
    ASSERT_TRUE(printer.Print(id, Receipt(u"Первый чек"))) << Utf8(printer.host.LastErrorMessage());
    printer.Pull();
    ASSERT_EQ(printer.PlugIn(), "");
    const CallTimer timer;
    EXPECT_TRUE(printer.Print(id, Receipt(u"Второй чек"))) << Utf8(printer.host.LastErrorMessage());
    ReportHealedCall("pseudo-terminal replaced at its path", timer.Ms());
    EXPECT_EQ(printer.PulledPapers(), (std::vector<std::vector<std::string>>{{"Первый чек"}}));
    EXPECT_EQ(printer.Paper(), (std::vector<std::string>{"Второй чек"}));
}

// While the device is away the receipt fails with the port's own message at once and prints
// nothing; the same id prints once the device is back.
TEST(PtyLineRemake, APrinterThatIsGoneFailsTheReceiptWithThePortsMessageUntilItIsBack) {
    ReplugablePrinter printer;
    ASSERT_EQ(printer.PlugIn(), "");
    const std::u16string id = printer.Open();
    ASSERT_FALSE(id.empty()) << Utf8(printer.host.LastErrorMessage());
    printer.Pull();
    for (int call = 0; call < 2; ++call) {
        const CallTimer timer;
        EXPECT_FALSE(printer.Print(id, Receipt(u"Не напечатан")));
        EXPECT_LT(timer.Ms(), 1000);
        EXPECT_EQ(Utf8(printer.host.LastErrorMessage()),
                  "Не удалось открыть " + printer.LinkPath() + " (Linux 2)");
    }
    ASSERT_EQ(printer.PlugIn(), "");
    EXPECT_TRUE(printer.Print(id, Receipt(u"Второй чек"))) << Utf8(printer.host.LastErrorMessage());
    EXPECT_EQ(printer.PulledPapers(), (std::vector<std::vector<std::string>>{{}}));
    EXPECT_EQ(printer.Paper(), (std::vector<std::string>{"Второй чек"}));
}

// The device goes while the printer holds the third line: the call fails as it always did and
// is not repeated; the next receipt, on the printer plugged back, prints once.
TEST(PtyLineRemake, APrinterPulledMidReceiptFailsThatReceiptAndTheNextOnePrintsOnce) {
    ReplugablePrinter printer;
    const std::string script = printer.LinkPath() + ".script";
    std::ofstream(script) << "syn cmd=42 nth=3 ms=500\n";
    ASSERT_EQ(printer.PlugIn({"--script", script}), "");
    const std::u16string id = printer.Open();
    ASSERT_FALSE(id.empty()) << Utf8(printer.host.LastErrorMessage());
    std::atomic<bool> printing = true;
    std::thread puller([&] {
        for (int wait = 0; wait < 1000 && printing; ++wait) {
            if (printer.Paper().size() == 3) {
                printer.Pull();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const bool printed = printer.Print(
        id,
        u"<Document><Positions><TextString Text=\"Строка 1\"/><TextString Text=\"Строка 2\"/>"
        u"<TextString Text=\"Строка 3\"/><TextString Text=\"Строка 4\"/></Positions>"
        u"</Document>");
    printing = false;
    puller.join();
    EXPECT_FALSE(printed);
    // Whichever the terminal's far side closed under: a read fails or reads nothing from then on,
    // the next write is refused.
    const std::string message = Utf8(printer.host.LastErrorMessage());
    EXPECT_TRUE(message == "Ошибка чтения COM-порта (Linux 5)" ||
                message ==
                    "ЗОРМ не подтвердил команду 002:. Проверьте ленту перед повторной печатью" ||
                message == "Не удалось передать полный кадр на ЗОРМ")
        << message;

    ASSERT_EQ(printer.PlugIn(), "");
    const CallTimer timer;
    EXPECT_TRUE(printer.Print(id, Receipt(u"Второй чек"))) << Utf8(printer.host.LastErrorMessage());
    ReportHealedCall("pseudo-terminal replaced after a mid-receipt loss", timer.Ms());
    EXPECT_EQ(printer.PulledPapers(),
              (std::vector<std::vector<std::string>>{{"Строка 1", "Строка 2", "Строка 3"}}));
    EXPECT_EQ(printer.Paper(), (std::vector<std::string>{"Второй чек"}));
}

}  // namespace
}  // namespace quorin::testing

// The host destroys a component that is talking to a printer, through raw slots against the built
// library and a virtual printer on a pseudo-terminal that the library opens by its path. Whatever
// the host does, the receipt reaches the paper whole and once, the port is closed only once no
// call uses it, and nothing of the component is touched once it is gone.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "destroying_thread.h"
#include "raw_component_test.h"
#include "support/pty_printer.h"
#include "support/virtual_printer.h"
#include "thread_probe.h"

namespace rawhost {
namespace {

using quorin::testing::Answer;
using quorin::testing::PtyPrinter;
using quorin::testing::Reaction;
using quorin::testing::ReceivedFrame;
using quorin::testing::VirtualPrinter;

constexpr HostLong kSetParameter = 4, kOpen = 5, kPrintTextDocument = 10;
constexpr int32_t kStatus = 45, kReadParameter = 255, kTextLine = 42, kFeed = 44;

// Holds the answer to one request until it is released, saying "busy" (SYN) meanwhile as a
// printer still at work does, so the driver goes on waiting for the answer.
class PrinterHold {
public:
    explicit PrinterHold(PtyPrinter& line) : line_(line) {}

    Reaction Hold() {
        return [this](const ReceivedFrame& request, VirtualPrinter& printer) {
            std::unique_lock<std::mutex> lock(mutex_);
            held_ = true;
            changed_.notify_all();
            while (!released_) {
                line_.WriteToHost(std::string(1, static_cast<char>(vprinter::kSyn)));
                changed_.wait_for(lock, kBusyInterval);
            }
            return Answer()(request, printer);
        };
    }

    void AwaitHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }

    void Release() {
        const std::lock_guard<std::mutex> guard(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    // Well inside the 500 ms of silence after which the driver gives a send up.
    static constexpr std::chrono::milliseconds kBusyInterval{50};

    PtyPrinter& line_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

class HostDestructionWhilePrinting : public RawComponentTest {
protected:
    void SetUp() override {
        RawComponentTest::SetUp();
        ASSERT_TRUE(line_.ready());
        port_.assign(line_.devicePath().begin(), line_.devicePath().end());
        GiveMemory();
        SetPort();
    }

    void TearDown() override {
        memory_.BeforeAlloc(nullptr);
        RawComponentTest::TearDown();
        line_.Stop();
    }

    void SetPort() {
        std::vector<Variant> args{Text(u"ComPort"), Text(port_)};
        Variant result;
        ASSERT_TRUE(CallAsFunc(kSetParameter, &result, args));
        ASSERT_TRUE(result.boolean());
    }

    // Open; the device id, or empty when Open failed.
    std::u16string Open() {
        std::vector<Variant> args(1);
        Variant result;
        EXPECT_TRUE(CallAsFunc(kOpen, &result, args));
        return result.boolean() ? args[0].text() : std::u16string();
    }

    // A string argument whose text lives as long as the test.
    Variant Text(std::u16string text) {
        texts_.push_back(std::move(text));
        return StringArgument(texts_.back());
    }

    VirtualPrinter printer_;
    PtyPrinter line_{printer_};
    std::u16string port_;
    std::deque<std::u16string> texts_;
};

TEST_F(HostDestructionWhilePrinting, FromAnotherThreadWaitsForTheReceiptAndThenFreesThePort) {
    // The printer's script is written before it serves: its thread reads it from then on.
    PrinterHold hold(line_);
    printer_.Then(4, Answer());  // the connection, the status and the first line
    printer_.Then(hold.Hold());  // the second line
    line_.Start();
    const std::u16string id = Open();
    ASSERT_EQ(id, u"Quorin-1");

    std::vector<Variant> print{Text(id),
                               Text(u"<Document><Positions><TextString Text=\"Первая\"/>"
                                    u"<TextString Text=\"Вторая\"/><TextString Text=\"Третья\"/>"
                                    u"</Positions></Document>")};
    void* const component = component_;
    Variant printed;
    ThreadProbe printing([&] {
        EXPECT_TRUE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
            component, kLanguageExtender, kCallAsFunc, kPrintTextDocument, &printed, print.data(),
            static_cast<HostLong>(print.size()))));
    });
    hold.AwaitHeld();
    DestroyingThread destroy(library_, component_);
    EXPECT_TRUE(destroy.Waits()) << "DestroyObject returned while a receipt was printing";
    hold.Release();
    printing.Join();
    EXPECT_EQ(destroy.Join(), 0);
    EXPECT_EQ(component_, nullptr);
    EXPECT_EQ(printed.type(), kBool);
    EXPECT_TRUE(printed.boolean()) << "the receipt was cut short";

    // The port is free once DestroyObject has returned: another component opens it.
    Recreate();
    SetPort();
    EXPECT_EQ(Open(), u"Quorin-1");
    line_.Stop();
    EXPECT_EQ(printer_.commands(),
              (std::vector<int32_t>{kStatus, kReadParameter, kStatus, kTextLine, kTextLine,
                                    kTextLine, kFeed, kStatus, kReadParameter}))
        << "every line once, then the feed, then the second component's connection";
}

TEST_F(HostDestructionWhilePrinting, FromTheAllocatorInsideOpenTheIdIsHandedOverAndThePortFreed) {
    line_.Start();
    DestroyAtTheNextAllocation();
    EXPECT_EQ(Open(), u"Quorin-1");
    memory_.BeforeAlloc(nullptr);
    EXPECT_TRUE(destroyedByAllocator_);

    // The printer that Open connected went with the component as Open returned.
    Recreate();
    SetPort();
    EXPECT_EQ(Open(), u"Quorin-1");
}

}  // namespace
}  // namespace rawhost

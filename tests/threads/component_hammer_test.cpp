// Several host threads on several components and two printers at once, through the real port
// code over pseudo-terminals: every receipt a host was told was printed reaches its printer once,
// whole and not mixed with another, and every call that failed failed only because the other
// component held the port.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "addin/add_in.h"
#include "support/host_fixture.h"
#include "support/pty_printer.h"
#include "support/virtual_printer.h"

namespace quorin::testing {
namespace {

constexpr int kComponents = 3;
constexpr int kThreadsPerComponent = 3;
constexpr int kRoundsPerThread = 12;
constexpr int kLinesPerReceipt = 3;
const std::array<std::u16string, 2> kPorts = {u"COM7", u"COM8"};

// Components 0 and 2 share the first printer, component 1 has the second to itself.
size_t PrinterOf(int component) { return static_cast<size_t>(component) % kPorts.size(); }

std::string ReceiptName(int component, int thread, int round) {
    return "C" + std::to_string(component) + "T" + std::to_string(thread) + "R" +
           std::to_string(round);
}

std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string ReceiptDocument(const std::string& name) {
    std::u16string document = u"<Document><Positions>";
    for (int line = 1; line <= kLinesPerReceipt; ++line) {
        document += u"<TextString Text=\"" + Widen(name + " " + std::to_string(line)) + u"\"/>";
    }
    return document + u"</Positions></Document>";
}

// One component as a host holds it; its allocator is used only under the component's lock.
struct HostComponent {
    explicit HostComponent(line::LinkServices& links) : component(&links) {
        component.setMemManager(&memory);
    }

    CountingMemoryManager memory;
    AddIn component;
};

// What one host thread calls, with its own argument strings.
class HostThread {
public:
    explicit HostThread(AddIn& component) : component_(component) {}

    bool Call(const char16_t* name, std::vector<tVariant>& args) {
        tVariant result = EmptyVariant();
        EXPECT_TRUE(component_.CallAsFunc(component_.FindMethod(name), &result, args.data(),
                                          static_cast<long>(args.size())));
        return result.vt == VTYPE_BOOL && result.bVal;
    }

    bool Set(const char16_t* setting, const std::u16string& value) {
        std::vector<tVariant> args{StringVariant(setting, texts_), StringVariant(value, texts_)};
        return Call(u"SetParameter", args);
    }

    bool WithDevice(const char16_t* method, const std::u16string& id) {
        std::vector<tVariant> args{StringVariant(id, texts_)};
        return Call(method, args);
    }

    // The message of the call that just failed; the last error may belong to another thread's
    // call by the time it is read, so the caller judges it only as one of several it allows.
    std::u16string LastErrorMessage() {
        std::vector<tVariant> args{EmptyVariant()};
        tVariant result = EmptyVariant();
        component_.CallAsFunc(component_.FindMethod(u"GetLastError"), &result, args.data(), 1);
        return args[0].vt == VTYPE_PWSTR ? VariantText(args[0]) : std::u16string();
    }

    VariantStrings texts_;

private:
    AddIn& component_;
};

// The receipts on one printer's paper, in order: each must be its lines one after another.
std::vector<std::string> ReceiptsOnPaper(const VirtualPrinter& printer) {
    std::vector<std::string> lines;
    for (const ReceivedFrame& frame : printer.received()) {
        EXPECT_TRUE(frame.intact);
        if (frame.command == 42) lines.push_back(frame.data.substr(0, frame.data.find('\t')));
    }
    std::vector<std::string> receipts;
    for (size_t first = 0; first < lines.size(); first += kLinesPerReceipt) {
        const std::string name = lines[first].substr(0, lines[first].find(' '));
        for (int line = 1; line <= kLinesPerReceipt; ++line) {
            const size_t at = first + static_cast<size_t>(line) - 1;
            EXPECT_TRUE(at < lines.size() && lines[at] == name + " " + std::to_string(line))
                << "receipt " << name << " is broken at line " << line;
        }
        receipts.push_back(name);
    }
    return receipts;
}

TEST(ComponentHammer, HostThreadsOnSeveralComponentsPrintEveryReceiptOnceAndWhole) {
    std::array<VirtualPrinter, 2> printers;
    std::vector<std::unique_ptr<PtyPrinter>> lines;
    std::map<std::u16string, std::string, std::less<>> devicePaths;
    for (size_t p = 0; p < printers.size(); ++p) {
        lines.push_back(std::make_unique<PtyPrinter>(printers[p]));
        ASSERT_TRUE(lines.back()->ready());
        devicePaths[kPorts[p]] = lines.back()->devicePath();
        lines.back()->Start();
    }
    PtyLinkServices links(devicePaths);
    std::vector<std::unique_ptr<HostComponent>> components;
    for (int c = 0; c < kComponents; ++c)
        components.push_back(std::make_unique<HostComponent>(links));

    std::mutex printedMutex;
    std::array<std::vector<std::string>, 2> printed;
    std::vector<std::thread> threads;
    std::latch start(kComponents * kThreadsPerComponent);
    for (int c = 0; c < kComponents; ++c) {
        for (int t = 0; t < kThreadsPerComponent; ++t) {
            threads.emplace_back([&, c, t] {
                HostThread host(components[c]->component);
                const std::u16string& port = kPorts[PrinterOf(c)];
                start.arrive_and_wait();
                for (int round = 0; round < kRoundsPerThread; ++round) {
                    EXPECT_TRUE(host.Set(u"FeedLines", Widen(std::to_string(round % 10))));
                    EXPECT_TRUE(host.Set(u"ComPort", port));
                    std::vector<tVariant> open{EmptyVariant()};
                    if (!host.Call(u"Open", open)) {
                        // Another thread of this component, or the other component on this
                        // printer, holds the port; the message may already be a later call's.
                        const std::u16string message = host.LastErrorMessage();
                        EXPECT_TRUE(message.empty() ||
                                    IsBusyPortMessage(devicePaths.at(port), message))
                            << Utf8(message);
                        continue;
                    }
                    const std::u16string id = VariantText(open[0]);
                    const std::string name = ReceiptName(c, t, round);
                    std::vector<tVariant> print{StringVariant(id, host.texts_),
                                                StringVariant(ReceiptDocument(name), host.texts_)};
                    const bool done = host.Call(u"PrintTextDocument", print);
                    EXPECT_TRUE(done) << name << ": " << Utf8(host.LastErrorMessage());
                    EXPECT_TRUE(host.WithDevice(u"Close", id)) << name;
                    if (done) {
                        const std::lock_guard<std::mutex> guard(printedMutex);
                        printed[PrinterOf(c)].push_back(name);
                    }
                }
            });
        }
    }
    for (std::thread& thread : threads) thread.join();
    for (auto& line : lines) line->Stop();

    for (size_t p = 0; p < printers.size(); ++p) {
        std::vector<std::string> onPaper = ReceiptsOnPaper(printers[p]);
        std::sort(onPaper.begin(), onPaper.end());
        std::sort(printed[p].begin(), printed[p].end());
        EXPECT_FALSE(printed[p].empty()) << "printer " << p << " printed nothing";
        std::printf("printer %zu: %zu receipts\n", p, printed[p].size());
        EXPECT_EQ(onPaper, printed[p]) << "printer " << p;
    }
}

}  // namespace
}  // namespace quorin::testing

// A host that reloads its add-ins: the library loaded, a component created, a receipt printed on
// the virtual printer on COM7, the component destroyed and the library unloaded, thousands of
// times in one process. The process's thread-local storage indexes and private memory must stay
// where they were, or a host that reloads long enough runs out of them. tests/e2e/run-scenario
// starts the printer and checks what it printed.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "raw_host.h"

namespace rawhost {
namespace {

const std::u16string kClassName = u"QuorinReceiptPrinter";
const std::u16string kComPort = u"ComPort", kPrinterPort = u"COM7";
const std::u16string kDocument =
    u"<Document><Positions><TextString Text=\"Перезагрузка\"/></Positions></Document>";

// Cycles before the first measurement, so that what the process sets up once (the loader's own
// tables, the heap's first blocks, Wine's first use of the port) is not taken for a leak.
constexpr int kWarmUpCycles = 50;
constexpr int kCycles = 5000;
// Measured after warm-up, the process's committed private memory drifts by a few pages with the
// heap; a leak of the size this guards against (kilobytes a cycle) grows it by tens of megabytes.
constexpr int64_t kPrivateBytesTolerance = 1 << 20;

// TLS indexes the process has in use: every free one is taken, counted and given back.
int TlsIndexesInUse() {
    std::vector<DWORD> taken;
    for (DWORD index = TlsAlloc(); index != TLS_OUT_OF_INDEXES; index = TlsAlloc()) {
        taken.push_back(index);
    }
    for (DWORD index : taken) TlsFree(index);
    return TLS_MINIMUM_AVAILABLE + 1024 - static_cast<int>(taken.size());
}

// Committed memory private to the process, region by region.
int64_t PrivateBytes() {
    int64_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    while (VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            total += static_cast<int64_t>(region.RegionSize);
        }
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address) break;
        address = next;
    }
    return total;
}

struct Figures {
    int tlsIndexes;
    int64_t privateBytes;
};

Figures Measure() { return {TlsIndexesInUse(), PrivateBytes()}; }

void Report(const char* when, int cycles, const Figures& figures) {
    std::printf("reload %s: %d cycles, %d TLS indexes in use, %lld KiB private\n", when, cycles,
                figures.tlsIndexes, static_cast<long long>(figures.privateBytes / 1024));
    std::fflush(stdout);
}

bool Call(void* component, HostLong index, Variant* result, std::vector<Variant>& args) {
    return CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
        component, kLanguageExtender, kCallAsFunc, index, result, args.data(),
        static_cast<HostLong>(args.size()));
}

// One host session: load, create, open, print, close, destroy, unload. Empty on success.
std::string PrintOnce(MemoryManager& memory) {
    std::string error;
    Library library = Library::Load(error);
    if (!error.empty()) return error;
    void* component = nullptr;
    if (library.GetClassObject(Wide(kClassName), &component) != 1) return "no component";
    CallSlot<bool, void*>(component, kInitDone, kSetMemManager, memory.object());

    Variant result;
    std::vector<Variant> port = {StringArgument(kComPort), StringArgument(kPrinterPort)};
    std::vector<Variant> open(1);
    if (!Call(component, 4, &result, port) || !result.boolean()) {
        error = "SetParameter failed";
    } else if (!Call(component, 5, &result, open) || !result.boolean()) {
        error = "Open failed";
    } else {
        const std::u16string id = open[0].text();
        memory.Free(open[0].stringPointer());
        std::vector<Variant> print = {StringArgument(id), StringArgument(kDocument)};
        std::vector<Variant> close = {StringArgument(id)};
        if (!Call(component, 10, &result, print) || !result.boolean()) error = "print failed";
        if (!Call(component, 6, &result, close) || !result.boolean()) error = "Close failed";
    }
    library.DestroyObject(&component);
    library.Unload();
    return error;
}

TEST(Reload, ThousandsOfSessionsLeaveTlsIndexesAndPrivateMemoryFlat) {
    MemoryManager memory;
    Report("start", 0, Measure());
    for (int cycle = 0; cycle < kWarmUpCycles; ++cycle) {
        ASSERT_EQ(PrintOnce(memory), "") << "cycle " << cycle;
    }
    const Figures baseline = Measure();
    Report("after warm-up", kWarmUpCycles, baseline);
    Figures last = baseline;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        ASSERT_EQ(PrintOnce(memory), "") << "cycle " << cycle;
        if (cycle % 1000 == 0) {
            last = Measure();
            Report("after", kWarmUpCycles + cycle, last);
        }
    }
    EXPECT_EQ(last.tlsIndexes, baseline.tlsIndexes);
    EXPECT_LE(last.privateBytes - baseline.privateBytes, kPrivateBytesTolerance);
}

}  // namespace
}  // namespace rawhost

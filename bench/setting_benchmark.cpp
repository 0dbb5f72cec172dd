// A setting value of any length is refused as quickly as a short one: SetParameter through the
// add-in's call slot, as the host calls it, with a string of digits that no number setting takes,
// and the length of the message the host then reads.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "addin/add_in.h"
#include "support/host_fixture.h"

namespace quorin::bench {
namespace {

constexpr long kGetLastError = 2;
constexpr long kSetParameter = 4;

void BM_SetParameterRefusesALongValue(benchmark::State& state, const char16_t* setting,
                                      const char16_t* head) {
    const auto digits = static_cast<size_t>(state.range(0));
    testing::VariantStrings storage;
    std::vector<tVariant> args{
        testing::StringVariant(setting, storage),
        testing::StringVariant(head + std::u16string(digits, u'9'), storage)};
    testing::CountingMemoryManager memory;
    AddIn addIn(nullptr);
    addIn.setMemManager(&memory);
    for (auto _ : state) {
        tVariant result = testing::EmptyVariant();
        addIn.CallAsFunc(kSetParameter, &result, args.data(), 2);
        if (result.vt != VTYPE_BOOL || result.bVal) state.SkipWithError("the value was taken");
    }
    std::vector<tVariant> message{testing::EmptyVariant()};
    tVariant code = testing::EmptyVariant();
    addIn.CallAsFunc(kGetLastError, &code, message.data(), 1);
    state.counters["value_characters"] = static_cast<double>(args[1].wstrLen);
    state.counters["message_characters"] = static_cast<double>(message[0].wstrLen);
}

BENCHMARK_CAPTURE(BM_SetParameterRefusesALongValue, FeedLines, u"FeedLines", u"")
    ->Arg(7)
    ->Arg(1'000'000)
    ->Arg(100'000'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SetParameterRefusesALongValue, ComPort, u"ComPort", u"COM")
    ->Arg(100'000'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorin::bench

BENCHMARK_MAIN();

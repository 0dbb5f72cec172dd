// CompileDocument against the add-in's parser alone over the same text (WalkWithExpat), and against
// libxml2's reader alone (WalkWithLibxml). The first ratio is the cost of the driver's own work on
// top of its parser; the second sets the whole against the reader the add-in used before.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <string>

#include "addin/call_journal.h"
#include "common/driver_error.h"
#include "document/document_compiler.h"
#include "document/document_reader.h"
#include "parser_walks.h"
#include "sample_documents.h"

namespace quorin::bench {
namespace {

constexpr uint32_t kLineWidth = 48;

enum class Sample { SmallReceipt, Receipt100K, Largest };

const std::u16string& Document(Sample sample) {
    static std::map<Sample, std::u16string> documents;
    auto found = documents.find(sample);
    if (found != documents.end()) return found->second;
    std::u16string text;
    switch (sample) {
        case Sample::SmallReceipt:
            text = SmallReceipt();
            break;
        case Sample::Receipt100K:
            text = ReceiptOfUnits(100 * 1024);
            break;
        case Sample::Largest:
            text = ReceiptOfUnits(kMaxDocumentCodeUnits);
            break;
    }
    return documents.emplace(sample, std::move(text)).first->second;
}

void Throughput(benchmark::State& state, const std::u16string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
    state.counters["units"] = static_cast<double>(text.size());
}

void BM_CompileDocument(benchmark::State& state, Sample sample) {
    const std::u16string& text = Document(sample);
    size_t commands = 0;
    for (auto _ : state) {
        PrintJob job = CompileDocument(text, kLineWidth);
        commands = job.size();
        benchmark::DoNotOptimize(job);
    }
    Throughput(state, text);
    state.counters["commands"] = static_cast<double>(commands);
}

template <ParserWalk (*WalkWith)(const std::u16string&)>
void BM_ParserAlone(benchmark::State& state, Sample sample) {
    const std::u16string& text = Document(sample);
    for (auto _ : state) {
        const ParserWalk walk = WalkWith(text);
        if (!walk.wellFormed) state.SkipWithError("sample is not well-formed");
        benchmark::DoNotOptimize(walk.valueUnits);
    }
    Throughput(state, text);
}

void BM_ExpatAlone(benchmark::State& state, Sample sample) {
    BM_ParserAlone<&WalkWithExpat>(state, sample);
}

void BM_LibxmlReader(benchmark::State& state, Sample sample) {
    BM_ParserAlone<&WalkWithLibxml>(state, sample);
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Pages the thread has touched for the first time so far (minor faults).
double ThreadMinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_minflt);
}

bool CompilePhase(const std::u16string& text) {
    PrintJob job = CompileDocument(text, kLineWidth);
    benchmark::DoNotOptimize(job);
    return true;
}

template <ParserWalk (*WalkWith)(const std::u16string&)>
bool WalkPhase(const std::u16string& text) {
    const ParserWalk walk = WalkWith(text);
    benchmark::DoNotOptimize(walk.valueUnits);
    return walk.wellFormed;
}

// One of the things weighed side by side, with what it has cost so far.
struct Phase {
    std::string name;
    bool (*run)(const std::u16string& text);
    double seconds = 0;
    double bestSeconds = std::numeric_limits<double>::infinity();
    double faults = 0;
};

// The compile and the parsers alone in turn within each iteration, each on the thread's CPU clock,
// so that whatever else the machine does falls on all alike: the ratios are the figures to hold
// against the targets. Each runs once untimed right before its timed run, as a till's add-in
// compiles a receipt after many others: otherwise whichever runs after another's large free finds
// its pages already faulted in, and on a machine where a fault is dear the order of the phases
// would decide the ratios. `_faults` counts the pages a timed run still touches afresh. The
// ratios are taken of each one's best run, since load from elsewhere only ever adds time; the
// `_mean` ratios of the average runs stand beside them.
void BM_CompileToReaderRatio(benchmark::State& state, Sample sample) {
    const std::u16string& text = Document(sample);
    Phase phases[] = {
        {"compile", &CompilePhase},
        {"expat", &WalkPhase<&WalkWithExpat>},
        {"expat_blocks", &WalkPhase<&WalkWithExpatCountingByBlocks>},
        {"libxml", &WalkPhase<&WalkWithLibxml>},
    };
    for (auto _ : state) {
        double iteration = 0;
        for (Phase& phase : phases) {
            phase.run(text);  // untimed: the timed run below checks the outcome
            const double faults = ThreadMinorFaults();
            const double start = ThreadCpuSeconds();
            const bool read = phase.run(text);
            const double seconds = ThreadCpuSeconds() - start;
            phase.faults += ThreadMinorFaults() - faults;
            phase.seconds += seconds;
            phase.bestSeconds = std::min(phase.bestSeconds, seconds);
            iteration += seconds;
            if (!read) state.SkipWithError("sample not well-formed");
        }
        state.SetIterationTime(iteration);
    }
    const double iterations = static_cast<double>(state.iterations());
    for (const Phase& phase : phases) {
        state.counters[phase.name + "_ms"] = phase.seconds * 1000 / iterations;
        state.counters[phase.name + "_best_ms"] = phase.bestSeconds * 1000;
        state.counters[phase.name + "_faults"] = phase.faults / iterations;
    }
    for (size_t i = 1; i < std::size(phases); ++i) {
        state.counters["ratio_" + phases[i].name] = phases[0].bestSeconds / phases[i].bestSeconds;
        state.counters["ratio_" + phases[i].name + "_mean"] = phases[0].seconds / phases[i].seconds;
    }
    state.counters["units"] = static_cast<double>(text.size());
}

BENCHMARK_CAPTURE(BM_CompileToReaderRatio, small_receipt, Sample::SmallReceipt)->UseManualTime();
BENCHMARK_CAPTURE(BM_CompileToReaderRatio, receipt_100k_units, Sample::Receipt100K)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileToReaderRatio, largest_4194304_units, Sample::Largest)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_CompileDocument, small_receipt, Sample::SmallReceipt);
BENCHMARK_CAPTURE(BM_ExpatAlone, small_receipt, Sample::SmallReceipt);
BENCHMARK_CAPTURE(BM_LibxmlReader, small_receipt, Sample::SmallReceipt);
BENCHMARK_CAPTURE(BM_CompileDocument, receipt_100k_units, Sample::Receipt100K)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExpatAlone, receipt_100k_units, Sample::Receipt100K)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibxmlReader, receipt_100k_units, Sample::Receipt100K)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileDocument, largest_4194304_units, Sample::Largest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpatAlone, largest_4194304_units, Sample::Largest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibxmlReader, largest_4194304_units, Sample::Largest)
    ->Unit(benchmark::kMillisecond);

// What the journal, when it is on, adds to PrintTextDocument before the compile: the document's
// length and SHA-256 for the call's record. The compile itself runs the same code either way.
void BM_JournalDocumentDigest(benchmark::State& state, Sample sample) {
    const std::u16string& text = Document(sample);
    for (auto _ : state) benchmark::DoNotOptimize(DigestOfText("document", text));
    Throughput(state, text);
}

BENCHMARK_CAPTURE(BM_JournalDocumentDigest, small_receipt, Sample::SmallReceipt)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JournalDocumentDigest, largest_4194304_units, Sample::Largest)
    ->Unit(benchmark::kMillisecond);

// Each hostile document to its end, a job or its message (in the label).
void RegisterHostileDocuments() {
    for (const std::string& name : HostileDocumentNames()) {
        benchmark::RegisterBenchmark(("BM_HostileDocument/" + name).c_str(),
                                     [name](benchmark::State& state) {
                                         const std::u16string text = HostileDocument(name);
                                         std::string outcome;
                                         for (auto _ : state) {
                                             try {
                                                 PrintJob job = CompileDocument(text, kLineWidth);
                                                 outcome = "compiled, " +
                                                           std::to_string(job.size()) + " commands";
                                             } catch (const DriverError& error) {
                                                 outcome = Utf8(error.message());
                                             }
                                         }
                                         Throughput(state, text);
                                         state.SetLabel(outcome);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace quorin::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    quorin::bench::RegisterHostileDocuments();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

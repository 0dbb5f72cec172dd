// Peak memory of one document compilation, measured in a process of its own: the peak resident
// size after the text is built and after it is compiled (or read by the add-in's parser alone,
// or by libxml2's reader alone).
// Usage: quorin-document-memory <compile|read|read-libxml> <receipt:UNITS|hostile name>
// Prints one JSON object per run; --list prints the hostile documents' names.
#include <sys/resource.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "common/driver_error.h"
#include "document/document_compiler.h"
#include "document/document_reader.h"
#include "parser_walks.h"
#include "sample_documents.h"

namespace {

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::u16string Sample(const std::string& name) {
    using namespace quorin::bench;
    if (name.rfind("receipt:", 0) == 0) return ReceiptOfUnits(std::stoul(name.substr(8)));
    return HostileDocument(name);
}

std::string Read(const std::u16string& text, bool libxml) {
    try {
        const quorin::bench::ParserWalk walk =
            libxml ? quorin::bench::WalkWithLibxml(text) : quorin::bench::WalkWithExpat(text);
        return walk.wellFormed ? "read " + std::to_string(walk.nodes) + " nodes" : "parser error";
    } catch (const std::invalid_argument&) {
        return "invalid UTF-16";
    }
}

std::string Compile(const std::u16string& text) {
    try {
        const quorin::PrintJob job = quorin::CompileDocument(text, 48);
        return "compiled " + std::to_string(job.size()) + " commands";
    } catch (const quorin::DriverError& error) {
        return quorin::bench::Utf8(error.message());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const std::string& name : quorin::bench::HostileDocumentNames()) {
            std::printf("%s\n", name.c_str());
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <compile|read|read-libxml> <receipt:UNITS|hostile name>\n",
                     argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    // The sample lives in a scope of its own so that nothing but the text is resident before
    // the measured work starts.
    const std::u16string text = Sample(argv[2]);
    const long before = PeakResidentKilobytes();
    const std::string outcome =
        mode == "compile" ? Compile(text) : Read(text, mode == "read-libxml");
    const long after = PeakResidentKilobytes();
    std::printf(
        "{\"mode\": \"%s\", \"sample\": \"%s\", \"units\": %zu, \"peak_before_kb\": %ld, "
        "\"peak_after_kb\": %ld, \"growth_kb\": %ld, \"outcome\": \"%s\"}\n",
        mode.c_str(), argv[2], text.size(), before, after, after - before, outcome.c_str());
    return 0;
}

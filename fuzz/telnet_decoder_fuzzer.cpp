// Bytes from a serial server, as the network port's Telnet decoder and RFC 2217 negotiation take
// them: whatever the server sends, in whatever pieces, the decoder must hand over the same line
// data and the same commands, never more data than came, and never hold more than its bound of a
// sub-negotiation; the negotiation must answer with no more than a bounded reply to each command.
// And any line data the driver sends must come back unchanged through its own encoding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "line/com_port_control.h"
#include "line/telnet_codec.h"

namespace quorin::fuzzing {
namespace {

using line::telnet::TelnetCommand;
using line::telnet::TelnetDecoder;

// The line set-up (eight sub-negotiations, a speed's four bytes each doubled at worst) and an
// answer to the option that brought it.
constexpr size_t kLargestAnswer = 3 + 8 * 7 + 4 + 3;

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool SameCommands(const std::vector<TelnetCommand>& left, const std::vector<TelnetCommand>& right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i].kind != right[i].kind || left[i].verb != right[i].verb ||
            left[i].option != right[i].option || left[i].payload != right[i].payload) {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace quorin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    using namespace quorin::fuzzing;
    FuzzedDataProvider provider(input, size);
    const uint32_t baudRate = provider.ConsumeIntegralInRange<uint32_t>(1200, 115200);
    const size_t piece = provider.ConsumeIntegralInRange<size_t>(1, 17);
    const std::string stream = provider.ConsumeRemainingBytesAsString();

    TelnetDecoder whole;
    std::string wholeData;
    std::vector<TelnetCommand> wholeCommands;
    whole.Feed(Bytes(stream), wholeData, wholeCommands);

    TelnetDecoder pieces;
    std::string piecesData;
    std::vector<TelnetCommand> piecesCommands;
    for (size_t at = 0; at < stream.size(); at += piece) {
        pieces.Feed(Bytes(std::string_view(stream).substr(at, piece)), piecesData, piecesCommands);
    }
    Require(piecesData == wholeData, "data depends on how the stream was cut");
    Require(SameCommands(piecesCommands, wholeCommands),
            "commands depend on how the stream was cut");
    Require(wholeData.size() <= stream.size(), "more data than bytes");

    quorin::line::ComPortControl control(baudRate);
    Require(control.Greeting().size() == 9, "greeting");
    for (const TelnetCommand& command : wholeCommands) {
        Require(command.payload.size() <= quorin::line::telnet::kMaximumSubnegotiation,
                "sub-negotiation over its bound");
        const std::string answer = control.Take(command);
        Require(answer.size() <= kLargestAnswer, "answer larger than any the driver makes");
    }

    std::string wire;
    quorin::line::telnet::AppendData(wire, Bytes(stream));
    TelnetDecoder back;
    std::string backData;
    std::vector<TelnetCommand> backCommands;
    back.Feed(Bytes(wire), backData, backCommands);
    Require(backData == stream && backCommands.empty(), "line data changed by its own round trip");
    return 0;
}

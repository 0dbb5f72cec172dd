#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/socket_system.h"
#include "support/virtual_clock.h"
#include "support/virtual_printer.h"

namespace quorin::testing {

// A serial server on the virtual clock behind the network port's socket seam. It reads the
// driver's Telnet with a parser of its own (not the driver's), agrees or not to COM port control,
// answers the line set-up as told, and passes the line's data to a virtual printer whose answers
// it sends back (IAC doubled in RFC 2217 mode). What it sends besides is scripted by time. Every
// socket handed out and closed is counted.
class ScriptedServer final : public platform::SocketSystem {
public:
    explicit ScriptedServer(VirtualClock& clock) : clock_(clock) {}

    // --- connecting ---
    std::optional<uint32_t> refuseAtOnce;     // the connect fails as it starts
    std::optional<uint32_t> refuseAfterWait;  // the connect completes with this failure
    bool neverAccepts = false;                // the connect neither succeeds nor fails

    // --- the server's Telnet, in RFC 2217 mode ---
    bool speaksTelnet = true;                  // false: a raw TCP server (or a silent one)
    bool agreesToComPortControl = true;        // answers WILL COM-PORT-OPTION with DO, else DONT
    bool answersLineSettings = true;           // answers speed, data size, parity and stop size
    std::optional<uint32_t> answeredBaudRate;  // answers the speed with this one instead

    // The printer on the far line; none leaves the line silent.
    VirtualPrinter* printer = nullptr;
    // How long each receive takes on the clock: what the system spends handing bytes over.
    uint64_t receiveCostMs = 0;
    // Bytes the server takes in before a send would block (its window stays shut after that).
    size_t receiveWindow = SIZE_MAX;
    // Every send is refused with this system code (a connection reset under the driver's write).
    std::optional<uint32_t> refuseSends;

    // Bytes the server sends at `at`, as they are (no Telnet doubling).
    void SendAt(uint64_t at, std::string bytes) {
        inbound_.emplace(at, Event{Kind::kData, std::move(bytes), 0});
    }
    void CloseAt(uint64_t at) { inbound_.emplace(at, Event{Kind::kClosed, {}, 0}); }
    void ResetAt(uint64_t at, uint32_t code) {
        inbound_.emplace(at, Event{Kind::kReset, {}, code});
    }

    std::variant<std::unique_ptr<platform::Socket>, uint32_t> StartConnect(
        const platform::SocketAddress& address) override;
    uint32_t TimedOutCode() const override { return kTimedOut; }

    static constexpr uint32_t kTimedOut = 110;

    // Everything the driver wrote, as it went on the wire.
    std::string written;
    // The line's data the driver wrote, Telnet taken off by the server's own parser.
    std::string lineData;
    // The Telnet negotiations the driver sent, as "WILL 44", "DO 0", ...
    std::vector<std::string> negotiations;
    // The COM port control commands the driver sent: command byte, then its value.
    std::vector<std::string> comPortCommands;
    std::optional<platform::SocketAddress> connectedTo;
    int socketsOpened = 0;
    int socketsClosed = 0;

private:
    friend class ScriptedSocket;
    enum class Kind { kData, kClosed, kReset };
    struct Event {
        Kind kind;
        std::string bytes;
        uint32_t code;
    };

    void Take(std::string_view bytes);
    void TakeCommand(uint8_t verb, uint8_t option);
    void TakeSubnegotiation(const std::string& payload);
    // Moves what the printer has sent by `until` into what the server sends.
    void PullPrinter(uint64_t until);
    std::optional<uint64_t> NextDue(uint64_t until);

    VirtualClock& clock_;
    std::multimap<uint64_t, Event> inbound_;
    bool connecting_ = false;
    // The server's parser: 0 data, 1 after IAC, 2 after a verb, 3 in SB, 4 after IAC in SB.
    int state_ = 0;
    uint8_t verb_ = 0;
    std::string subnegotiation_;
};

}  // namespace quorin::testing

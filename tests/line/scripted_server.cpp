/*
 * Plays the far end of a TCP connection in virtual time, so that no wait sleeps. StartConnect
 * hands out a socket that keeps its state in the server, and the first wait for writing completes
 * the connect. Sent bytes go through Take, which strips the Telnet, queues answers and feeds the
 * line's data to the printer. All that travels back sits in inbound_, ordered by due time: Wait
 * moves the clock to the next entry and Receive drains what is due. The server must outlive its
 * sockets, which hold a reference to it.
 */
#include "scripted_server.h"

#include <algorithm>

namespace quorin::testing {

namespace {

constexpr uint8_t kIac = 0xFF;

// A lone 0xFF would be read as the start of a command, so 41 FF goes out as 41 FF FF.
std::string Doubled(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        out.push_back(c);
        // The cast matters where char is signed: there c would be -1 and never equal 255.
        if (static_cast<uint8_t>(c) == kIac) out.push_back(c);
    }
    return out;
}

std::string VerbName(uint8_t verb) {
    switch (verb) {
        case 251:
            return "WILL";
        case 252:
            return "WONT";
        case 253:
            return "DO";
        // Take passes on verbs 251 to 254 only, so this is 254.
        default:
            return "DONT";
    }
}

}  // namespace

class ScriptedSocket final : public platform::Socket {
public:
    explicit ScriptedSocket(ScriptedServer& server) : server_(server) { ++server_.socketsOpened; }
    ~ScriptedSocket() override { ++server_.socketsClosed; }

    platform::SocketWait Wait(bool forWriting, uint32_t timeoutMs) override {
        VirtualClock& clock = server_.clock_;
        const uint64_t until = clock.NowMs() + timeoutMs;
        using Outcome = platform::SocketWait::Outcome;
        if (forWriting) {
            // A pending connect is settled before the window is looked at. A connect due to fail
            // also reports ready here; ConnectOutcome then gives the code.
            if (server_.connecting_) {
                if (server_.neverAccepts) {
                    clock.AdvanceTo(until);
                    return {Outcome::kTimedOut, 0};
                }
                server_.connecting_ = false;
                return {Outcome::kReady, 0};
            }
            // Sending never reopens a shut window, so the whole timeout passes on the clock.
            if (server_.receiveWindow == 0) {
                clock.AdvanceTo(until);
                return {Outcome::kTimedOut, 0};
            }
            return {Outcome::kReady, 0};
        }
        // With the clock at 1000 and a timeout of 35, an entry due at 1020 stops the clock there;
        // one due at 1050 leaves it at 1035 with a timeout.
        if (const std::optional<uint64_t> due = server_.NextDue(until)) {
            clock.AdvanceTo(*due);
            return {Outcome::kReady, 0};
        }
        clock.AdvanceTo(until);
        return {Outcome::kTimedOut, 0};
    }

    uint32_t ConnectOutcome() override { return server_.refuseAfterWait.value_or(0); }

    platform::SocketIo Send(std::span<const uint8_t> bytes) override {
        using Outcome = platform::SocketIo::Outcome;
        if (server_.refuseSends) return {Outcome::kFailed, 0, *server_.refuseSends};
        // A send may be taken in part: a window of 10 takes 10 bytes of 16, and the next send
        // would block.
        const size_t taken = std::min(bytes.size(), server_.receiveWindow);
        if (taken == 0) return {Outcome::kWouldBlock, 0, 0};
        // SIZE_MAX means no limit, so it is not counted down.
        if (server_.receiveWindow != SIZE_MAX) server_.receiveWindow -= taken;
        server_.Take(std::string_view(reinterpret_cast<const char*>(bytes.data()), taken));
        return {Outcome::kDone, taken, 0};
    }

    platform::SocketIo Receive(std::span<uint8_t> buffer) override {
        using Outcome = platform::SocketIo::Outcome;
        // The cost is charged before the queue is read, so bytes falling due during the receive
        // are handed over by it too.
        server_.clock_.Advance(server_.receiveCostMs);
        const uint64_t now = server_.clock_.NowMs();
        server_.PullPrinter(now);
        size_t count = 0;
        auto& inbound = server_.inbound_;
        // Due entries are joined until the buffer is full. Entries with the same time keep the
        // order in which they were queued.
        while (!inbound.empty() && inbound.begin()->first <= now && count < buffer.size()) {
            auto event = inbound.begin();
            if (event->second.kind != ScriptedServer::Kind::kData) {
                // Data ahead of a close or reset is delivered first; the next receive reports the
                // end.
                if (count > 0) break;
                const bool closed = event->second.kind == ScriptedServer::Kind::kClosed;
                const uint32_t code = event->second.code;
                // The end stays: every later receive meets it again.
                return closed ? platform::SocketIo{Outcome::kClosed, 0, 0}
                              : platform::SocketIo{Outcome::kFailed, 0, code};
            }
            std::string& bytes = event->second.bytes;
            const size_t piece = std::min(bytes.size(), buffer.size() - count);
            std::copy_n(bytes.begin(), piece, buffer.begin() + static_cast<ptrdiff_t>(count));
            count += piece;
            // What did not fit stays queued under its old time: 100 bytes read into a buffer of 64
            // leave 36 for the next receive.
            bytes.erase(0, piece);
            if (bytes.empty()) inbound.erase(event);
        }
        if (count == 0) return {Outcome::kWouldBlock, 0, 0};
        return {Outcome::kDone, count, 0};
    }

private:
    ScriptedServer& server_;
};

std::variant<std::unique_ptr<platform::Socket>, uint32_t> ScriptedServer::StartConnect(
    const platform::SocketAddress& address) {
    // A refusal here creates no socket, so neither connectedTo nor the socket counts change.
    if (refuseAtOnce) return *refuseAtOnce;
    connectedTo = address;
    connecting_ = true;
    return std::unique_ptr<platform::Socket>(std::make_unique<ScriptedSocket>(*this));
}

// The parser's state lives in the server, so a command cut across two sends is still decoded.
void ScriptedServer::Take(std::string_view bytes) {
    written.append(bytes);
    std::string data;
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (!speaksTelnet) {
            data.push_back(c);
            continue;
        }
        switch (state_) {
            case 0:
                if (byte == kIac) {
                    state_ = 1;
                } else {
                    data.push_back(c);
                }
                break;
            case 1:
                if (byte == kIac) {
                    data.push_back(c);
                    state_ = 0;
                } else if (byte >= 251) {
                    verb_ = byte;
                    state_ = 2;
                } else if (byte == 250) {
                    subnegotiation_.clear();
                    state_ = 3;
                } else {
                    state_ = 0;
                }
                break;
            case 2:
                TakeCommand(verb_, byte);
                state_ = 0;
                break;
            case 3:
                if (byte == kIac) {
                    state_ = 4;
                } else {
                    subnegotiation_.push_back(c);
                }
                break;
            default:
                // A doubled IAC is one payload byte; any other byte after IAC ends the
                // sub-negotiation.
                if (byte == kIac) {
                    subnegotiation_.push_back(c);
                    state_ = 3;
                } else {
                    TakeSubnegotiation(subnegotiation_);
                    state_ = 0;
                }
                break;
        }
    }
    lineData += data;
    // The printer gets the data of one send in a single call, and none when the send held only
    // commands.
    if (printer != nullptr && !data.empty()) printer->Receive(data, clock_.NowMs());
}

void ScriptedServer::TakeCommand(uint8_t verb, uint8_t option) {
    negotiations.push_back(VerbName(verb) + " " + std::to_string(option));
    // WILL 44 is answered with DO 44 or DONT 44; other negotiations are only recorded.
    if (verb == 251 && option == 44) {
        SendAt(clock_.NowMs(), agreesToComPortControl ? "\xFF\xFD\x2C" : "\xFF\xFE\x2C");
    }
}

void ScriptedServer::TakeSubnegotiation(const std::string& payload) {
    // The payload is the option byte, then the command byte; the size check lets both be read
    // below.
    if (payload.size() < 2 || static_cast<uint8_t>(payload[0]) != 44) return;
    const std::string command = payload.substr(1);
    // Recorded before the checks below, so commands left unanswered are listed too.
    comPortCommands.push_back(command);
    const auto code = static_cast<uint8_t>(command[0]);
    if (!answersLineSettings || code < 1 || code > 4) return;
    std::string value = command.substr(1);
    // The speed is sent high byte first: 9600 is 0x2580 and becomes 00 00 25 80. Without an
    // override the driver's own value is echoed.
    if (code == 1 && answeredBaudRate) {
        value.clear();
        for (int shift = 24; shift >= 0; shift -= 8) {
            value.push_back(static_cast<char>((*answeredBaudRate >> shift) & 0xFF));
        }
    }
    std::string answer = "\xFF\xFA\x2C";
    // A server's answer carries the command's code plus 100, so 1 is answered as 101.
    answer.push_back(static_cast<char>(code + 100));
    answer += Doubled(value);
    answer += "\xFF\xF0";
    SendAt(clock_.NowMs(), answer);
}

void ScriptedServer::PullPrinter(uint64_t until) {
    if (printer == nullptr) return;
    uint8_t byte = 0;
    uint64_t at = 0;
    // Each byte is queued under its own time, so a receive gets only those that have arrived by
    // then.
    while (printer->NextByte(until, byte, at)) {
        const std::string one(1, static_cast<char>(byte));
        SendAt(at, speaksTelnet ? Doubled(one) : one);
    }
}

std::optional<uint64_t> ScriptedServer::NextDue(uint64_t until) {
    // The printer is asked first, since its next byte may be due before anything already queued.
    PullPrinter(until);
    if (inbound_.empty() || inbound_.begin()->first > until) return std::nullopt;
    // An entry may be overdue: due at 900 with the clock at 1000 gives 1000, so the clock is never
    // asked to go back.
    return std::max(inbound_.begin()->first, clock_.NowMs());
}

}  // namespace quorin::testing

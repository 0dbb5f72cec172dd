#include "line/network_line.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/driver_error.h"
#include "common/messages.h"
#include "common/system_failure.h"
#include "line/com_port_control.h"
#include "line/line_timing.h"
#include "line/telnet_codec.h"

namespace quorin::line {

using platform::Socket;
using platform::SocketIo;
using platform::SocketSystem;
using platform::SocketWait;
using platform::TickClock;

namespace {

// One receive takes at most this much; a reply frame is never longer.
constexpr size_t kReceiveChunk = 512;
// Telnet answers the server has not taken beyond this are a server that floods negotiation and
// reads nothing: the connection is given up rather than the answers held without end.
constexpr size_t kMaximumTelnetBacklog = 4096;
// How many receives a look before a call takes at most: a chatty server cannot keep it looking.
constexpr int kLookReceives = 8;

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class NetworkLine final : public PrinterLine {
public:
    NetworkLine(std::unique_ptr<Socket> socket, const ServerAddress& address, uint32_t baudRate,
                SocketSystem& sockets, TickClock& clock)
        : socket_(std::move(socket)),
          endpoint_(address.endpoint),
          telnet_(address.scheme == ServerScheme::kRfc2217),
          baudRate_(baudRate),
          sockets_(sockets),
          clock_(clock),
          control_(baudRate) {}
    NetworkLine(const NetworkLine&) = delete;
    NetworkLine& operator=(const NetworkLine&) = delete;

    bool ReadByte(uint8_t& byte) override {
        const uint64_t deadline = clock_.NowMs() + kReadTimeoutMs;
        for (;;) {
            if (next_ < data_.size()) {
                byte = static_cast<uint8_t>(data_[next_++]);
                return true;
            }
            data_.clear();
            next_ = 0;
            if (Receive() != Arrival::kNothing) {
                // Telnet commands alone are no byte of the line; a server that sends nothing
                // else still lets the read end on time.
                if (data_.empty() && clock_.NowMs() >= deadline) return false;
                continue;
            }
            const uint64_t now = clock_.NowMs();
            if (now >= deadline) return false;
            if (!WaitFor(false, deadline - now)) return false;
        }
    }

    std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) override {
        const uint64_t deadline = clock_.NowMs() + WriteBoundMs(bytes.size(), baudRate_);
        std::string wire = std::move(replies_);
        replies_.clear();
        if (telnet_) {
            telnet::AppendData(wire, bytes);
        } else {
            wire.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        return SendAll(wire, deadline);
    }

    // Agrees COM port control with the server and sets the far line up, as opening a local port
    // configures it; what the far line carried before is dropped, as a purge drops it.
    void SetUpFarLine(uint64_t deadline) {
        if (auto refused = SendAll(control_.Greeting(), deadline)) RaiseBroken(refused->code);
        for (;;) {
            switch (control_.progress()) {
                case ComPortControl::Progress::kLineSet:
                    data_.clear();
                    next_ = 0;
                    return;
                case ComPortControl::Progress::kRefused:
                    throw DriverError(messages::ComPortControlRefused(endpoint_));
                case ComPortControl::Progress::kLineDiffers:
                    throw DriverError(messages::LineSettingsRefused(endpoint_));
                case ComPortControl::Progress::kNegotiating:
                    break;
            }
            if (!replies_.empty()) {
                std::string replies = std::move(replies_);
                replies_.clear();
                if (auto refused = SendAll(replies, deadline)) RaiseBroken(refused->code);
            }
            const uint64_t now = clock_.NowMs();
            if (now >= deadline) {
                // A server that said nothing at all is down or stopped, not one of another kind.
                if (!heard_) throw DriverError(messages::ServerSilent(endpoint_));
                if (control_.comPortAgreed()) {
                    throw DriverError(messages::LineSettingsRefused(endpoint_));
                }
                throw DriverError(messages::ComPortControlRefused(endpoint_));
            }
            if (Receive() == Arrival::kNothing) WaitFor(false, deadline - now);
            data_.clear();
            next_ = 0;
        }
    }

    // A look at the socket that waits for nothing: what has arrived is kept for the reads, and a
    // server that has ended or broken the connection (keep-alive included) is found.
    bool IsBroken() override {
        for (int receives = 0; !end_ && !sendFailed_ && receives < kLookReceives; ++receives) {
            if (Take() == Arrival::kNothing) break;
        }
        return end_.has_value() || sendFailed_;
    }

private:
    enum class Arrival { kNothing, kSome, kEnded };

    // As Take, the end of the connection raised.
    Arrival Receive() {
        const Arrival arrival = Take();
        if (arrival == Arrival::kEnded) throw *end_;
        return arrival;
    }

    // Takes what has arrived into the data and answers the server's Telnet commands. An end of
    // the connection is kept in `end_`, and every later call ends so again.
    Arrival Take() {
        uint8_t buffer[kReceiveChunk];
        if (end_) return Arrival::kEnded;
        const SocketIo io = socket_->Receive(buffer);
        switch (io.outcome) {
            case SocketIo::Outcome::kDone:
                break;
            case SocketIo::Outcome::kWouldBlock:
                return Arrival::kNothing;
            case SocketIo::Outcome::kClosed:
                return End(DriverError(messages::ConnectionClosed(endpoint_)));
            case SocketIo::Outcome::kFailed:
                return End(Broken(io.code));
        }
        heard_ = true;
        const std::span<const uint8_t> received(buffer, io.count);
        if (!telnet_) return TakeRaw(received);
        decoder_.Feed(received, data_, commands_);
        for (const telnet::TelnetCommand& command : commands_) replies_ += control_.Take(command);
        commands_.clear();
        SendRepliesNow();
        if (replies_.size() > kMaximumTelnetBacklog) {
            return End(DriverError(messages::ServerNotReading(endpoint_)));
        }
        return Arrival::kSome;
    }

    // The first two bytes of a raw connection tell a Telnet server, which negotiates at once,
    // from a raw one, which sends nothing or the printer's bytes (never IAC first): sent to a
    // Telnet server, a frame's 0xFF bytes would be taken as commands.
    Arrival TakeRaw(std::span<const uint8_t> received) {
        if (headChecked_) {
            data_.append(reinterpret_cast<const char*>(received.data()), received.size());
            return Arrival::kSome;
        }
        head_.append(reinterpret_cast<const char*>(received.data()), received.size());
        if (static_cast<uint8_t>(head_[0]) == telnet::kIac) {
            if (head_.size() < 2) return Arrival::kSome;
            const auto verb = static_cast<uint8_t>(head_[1]);
            if (verb >= telnet::kWill && verb <= telnet::kDont) {
                return End(DriverError(messages::TelnetOnRawSocket(endpoint_)));
            }
        }
        headChecked_ = true;
        data_ += head_;
        head_.clear();
        return Arrival::kSome;
    }

    Arrival End(DriverError end) {
        end_ = std::move(end);
        return Arrival::kEnded;
    }

    // Answers go out with what can be sent at once; the rest goes before the next frame.
    void SendRepliesNow() {
        if (replies_.empty()) return;
        const SocketIo io = socket_->Send(Bytes(replies_));
        if (io.outcome == SocketIo::Outcome::kDone) replies_.erase(0, io.count);
    }

    // Waits until the socket can be read or written; false when the time ran out.
    bool WaitFor(bool forWriting, uint64_t timeoutMs) {
        const SocketWait wait = socket_->Wait(forWriting, static_cast<uint32_t>(timeoutMs));
        if (wait.outcome == SocketWait::Outcome::kFailed) RaiseBroken(wait.code);
        return wait.outcome == SocketWait::Outcome::kReady;
    }

    std::optional<SystemFailure> SendAll(std::string_view wire, uint64_t deadline) {
        size_t sent = 0;
        while (sent < wire.size()) {
            const SocketIo io = socket_->Send(Bytes(wire.substr(sent)));
            if (io.outcome == SocketIo::Outcome::kDone) {
                sent += io.count;
                continue;
            }
            if (io.outcome != SocketIo::Outcome::kWouldBlock) return WriteFailure(io.code);
            const uint64_t now = clock_.NowMs();
            if (now >= deadline) return OutOfTime();
            const SocketWait wait = socket_->Wait(true, static_cast<uint32_t>(deadline - now));
            if (wait.outcome == SocketWait::Outcome::kFailed) return WriteFailure(wait.code);
        }
        return std::nullopt;
    }

    // A write the system refused is the connection's failure.
    SystemFailure WriteFailure(uint32_t code) {
        sendFailed_ = true;
        return SystemFailure{SystemOperation::SendToServer, endpoint_, code};
    }

    // A write its bound cut short is the frame's, as on a local port.
    SystemFailure OutOfTime() {
        sendFailed_ = true;
        return SystemFailure{SystemOperation::WritePort, {}, sockets_.TimedOutCode()};
    }

    DriverError Broken(uint32_t code) const {
        return DriverError(SystemFailure{SystemOperation::ReceiveFromServer, endpoint_, code});
    }

    // The system reports a broken connection once; every later read reports it again.
    [[noreturn]] void RaiseBroken(uint32_t code) {
        end_ = Broken(code);
        throw *end_;
    }

    std::unique_ptr<Socket> socket_;
    const std::u16string endpoint_;
    const bool telnet_;
    const uint32_t baudRate_;
    SocketSystem& sockets_;
    TickClock& clock_;
    ComPortControl control_;
    telnet::TelnetDecoder decoder_;
    std::vector<telnet::TelnetCommand> commands_;
    // Line bytes received and not yet read, from `next_` on.
    std::string data_;
    size_t next_ = 0;
    // Telnet answers not yet sent.
    std::string replies_;
    // How the server ended the connection, once it has.
    std::optional<DriverError> end_;
    // A write was refused or cut short: the stream may hold part of a frame.
    bool sendFailed_ = false;
    // Whether the server has sent anything at all.
    bool heard_ = false;
    // The first bytes of a raw connection, until they are known to be no Telnet.
    std::string head_;
    bool headChecked_ = false;
};

}  // namespace

std::unique_ptr<PrinterLine> OpenNetworkLine(const ServerAddress& address, uint32_t baudRate,
                                             SocketSystem& sockets, TickClock& clock) {
    const uint64_t start = clock.NowMs();
    auto started = sockets.StartConnect(address.socket);
    if (const uint32_t* code = std::get_if<uint32_t>(&started)) {
        RaiseSystemFailure(SystemOperation::ConnectServer, address.endpoint, *code);
    }
    std::unique_ptr<Socket> socket = std::move(std::get<std::unique_ptr<Socket>>(started));
    const uint64_t connectDeadline = start + kConnectTimeoutMs;
    for (;;) {
        const uint64_t now = clock.NowMs();
        if (now >= connectDeadline) {
            RaiseSystemFailure(SystemOperation::ConnectServer, address.endpoint,
                               sockets.TimedOutCode());
        }
        const SocketWait wait = socket->Wait(true, static_cast<uint32_t>(connectDeadline - now));
        if (wait.outcome == SocketWait::Outcome::kFailed) {
            RaiseSystemFailure(SystemOperation::ConnectServer, address.endpoint, wait.code);
        }
        if (wait.outcome == SocketWait::Outcome::kReady) break;
    }
    if (const uint32_t code = socket->ConnectOutcome(); code != 0) {
        RaiseSystemFailure(SystemOperation::ConnectServer, address.endpoint, code);
    }
    auto line = std::make_unique<NetworkLine>(std::move(socket), address, baudRate, sockets, clock);
    if (address.scheme == ServerScheme::kRfc2217) {
        line->SetUpFarLine(clock.NowMs() + kServerAnswerTimeoutMs);
    }
    return line;
}

}  // namespace quorin::line

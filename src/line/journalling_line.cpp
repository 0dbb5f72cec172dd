#include "line/journalling_line.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/driver_error.h"
#include "common/unicode_text.h"
#include "journal/journal_record.h"

namespace quorin::line {

namespace {

using journal::ComponentJournal;
namespace kind = journal::kind;

// Records what `describe` makes; a description that cannot be made (no memory) is left out, so
// the journal never changes how a line call ends.
template <typename Describe>
void Note(ComponentJournal& journal, std::string_view what, Describe&& describe) noexcept {
    if (!journal.on()) return;
    try {
        journal.Record(what, describe());
    } catch (...) {
    }
}

std::string SystemCode(const DriverError& error) {
    const auto& failure = error.systemFailure();
    return failure ? std::to_string(failure->code) : std::string("-");
}

// What crosses a serial server's connection while its line is set up (the RFC 2217 negotiation
// and its answers), recorded as it was sent and received; from then on the line's own bytes are
// recorded by the line instead.
struct SetUpRecord {
    explicit SetUpRecord(ComponentJournal& journal) : journal(journal) {}

    void Record(std::string_view what, std::span<const uint8_t> bytes,
                const platform::SocketIo& io) {
        if (!settingUp || io.outcome != platform::SocketIo::Outcome::kDone) return;
        Note(journal, what, [&] { return journal::HexText(bytes.first(io.count)); });
    }

    ComponentJournal& journal;
    bool settingUp = true;
};

class SetUpRecordingSocket final : public platform::Socket {
public:
    SetUpRecordingSocket(std::unique_ptr<platform::Socket> socket,
                         std::shared_ptr<SetUpRecord> record)
        : socket_(std::move(socket)), record_(std::move(record)) {}

    platform::SocketWait Wait(bool forWriting, uint32_t timeoutMs) override {
        return socket_->Wait(forWriting, timeoutMs);
    }
    uint32_t ConnectOutcome() override { return socket_->ConnectOutcome(); }
    platform::SocketIo Send(std::span<const uint8_t> bytes) override {
        const platform::SocketIo io = socket_->Send(bytes);
        record_->Record(kind::kTelnetSent, bytes, io);
        return io;
    }
    platform::SocketIo Receive(std::span<uint8_t> buffer) override {
        const platform::SocketIo io = socket_->Receive(buffer);
        record_->Record(kind::kTelnetReceived, buffer, io);
        return io;
    }

private:
    std::unique_ptr<platform::Socket> socket_;
    std::shared_ptr<SetUpRecord> record_;
};

// The services' sockets, each connection made through them recorded while it is set up. It
// lives as long as the line that was opened through it.
class SetUpRecordingSockets final : public platform::SocketSystem {
public:
    SetUpRecordingSockets(platform::SocketSystem& sockets, ComponentJournal& journal)
        : sockets_(sockets), record_(std::make_shared<SetUpRecord>(journal)) {}

    std::variant<std::unique_ptr<platform::Socket>, uint32_t> StartConnect(
        const platform::SocketAddress& address) override {
        auto started = sockets_.StartConnect(address);
        if (auto* socket = std::get_if<std::unique_ptr<platform::Socket>>(&started)) {
            return std::make_unique<SetUpRecordingSocket>(std::move(*socket), record_);
        }
        return started;
    }
    uint32_t TimedOutCode() const override { return sockets_.TimedOutCode(); }

    void SetUpDone() { record_->settingUp = false; }

private:
    platform::SocketSystem& sockets_;
    std::shared_ptr<SetUpRecord> record_;
};

// One more line of the printer, around the one that was opened.
class JournallingLine final : public PrinterLine {
public:
    // Made before the line is opened, so that wrapping it once it is open needs no memory.
    JournallingLine(ComponentJournal& journal, platform::TickClock& clock)
        : journal_(journal), clock_(clock) {}

    ~JournallingLine() override {
        if (!line_) return;
        line_.reset();
        journal_.Record(kind::kClose, {});
    }

    void Wrap(std::unique_ptr<PrinterLine> line, std::unique_ptr<SetUpRecordingSockets> sockets) {
        sockets_ = std::move(sockets);
        line_ = std::move(line);
    }

    bool ReadByte(uint8_t& byte) override {
        const uint64_t start = clock_.NowMs();
        bool read = false;
        try {
            read = line_->ReadByte(byte);
        } catch (const DriverError& error) {
            Note(journal_, kind::kReadFailed, [&] {
                return SystemCode(error) + " " +
                       journal::QuoteText(Utf16ToUtf8ForDisplay(error.message()));
            });
            throw;
        }
        if (read) {
            journal_.RecordReceived(byte);
        } else {
            journal_.RecordSilence(clock_.NowMs() - start);
        }
        return read;
    }

    bool IsBroken() override {
        const bool broken = line_->IsBroken();
        if (broken) Note(journal_, kind::kBroken, [] { return std::string(); });
        return broken;
    }

    std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) override {
        std::optional<SystemFailure> refused = line_->WriteAll(bytes);
        if (refused) {
            Note(journal_, kind::kSendFailed,
                 [&] { return std::to_string(refused->code) + " " + journal::HexText(bytes); });
        } else {
            Note(journal_, kind::kSent, [&] { return journal::HexText(bytes); });
        }
        return refused;
    }

private:
    // Before the line: a network line uses the sockets it was opened through to its end.
    std::unique_ptr<SetUpRecordingSockets> sockets_;
    std::unique_ptr<PrinterLine> line_;
    ComponentJournal& journal_;
    platform::TickClock& clock_;
};

}  // namespace

std::unique_ptr<PrinterLine> JournallingLinkServices::OpenLine(std::u16string_view comPort,
                                                               uint32_t baudRate) {
    if (!journal_.on()) return services_->OpenLine(comPort, baudRate);
    // Without memory for the journal's part the line opens unrecorded rather than the call
    // failing.
    std::unique_ptr<JournallingLine> journalled;
    std::unique_ptr<SetUpRecordingSockets> sockets;
    platform::SocketSystem* system = services_->PrinterLineSockets();
    try {
        journalled = std::make_unique<JournallingLine>(journal_, Clock());
        if (system != nullptr) sockets = std::make_unique<SetUpRecordingSockets>(*system, journal_);
    } catch (const std::bad_alloc&) {
        return services_->OpenLine(comPort, baudRate);
    }
    auto port = [&] {
        return journal::QuoteText(Utf16ToUtf8ForDisplay(comPort)) + " " + std::to_string(baudRate);
    };
    std::unique_ptr<PrinterLine> line;
    try {
        if (sockets) {
            line = OpenPrinterLine(comPort, baudRate, *sockets, Clock());
            sockets->SetUpDone();
        } else {
            line = services_->OpenLine(comPort, baudRate);
        }
    } catch (const DriverError& error) {
        Note(journal_, kind::kOpenFailed, [&] {
            return port() + " " + SystemCode(error) + " " +
                   journal::QuoteText(Utf16ToUtf8ForDisplay(error.message()));
        });
        throw;
    }
    Note(journal_, kind::kOpen, port);
    journalled->Wrap(std::move(line), std::move(sockets));
    return journalled;
}

}  // namespace quorin::line

#include "line/journalling_line.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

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

// One more line of the printer, around the one that was opened.
class JournallingLine final : public PrinterLine {
public:
    JournallingLine(std::unique_ptr<PrinterLine> line, ComponentJournal& journal,
                    platform::TickClock& clock)
        : line_(std::move(line)), journal_(journal), clock_(clock) {}

    ~JournallingLine() override {
        line_.reset();
        journal_.Record(kind::kClose, {});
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

    bool IsBroken() override { return line_->IsBroken(); }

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
    std::unique_ptr<PrinterLine> line_;
    ComponentJournal& journal_;
    platform::TickClock& clock_;
};

}  // namespace

std::unique_ptr<PrinterLine> JournallingLinkServices::OpenLine(std::u16string_view comPort,
                                                               uint32_t baudRate) {
    if (!journal_.on()) return services_->OpenLine(comPort, baudRate);
    auto port = [&] {
        return journal::QuoteText(Utf16ToUtf8ForDisplay(comPort)) + " " + std::to_string(baudRate);
    };
    std::unique_ptr<PrinterLine> line;
    try {
        line = services_->OpenLine(comPort, baudRate);
    } catch (const DriverError& error) {
        Note(journal_, kind::kOpenFailed, [&] {
            return port() + " " + SystemCode(error) + " " +
                   journal::QuoteText(Utf16ToUtf8ForDisplay(error.message()));
        });
        throw;
    }
    Note(journal_, kind::kOpen, port);
    // Without memory for the wrapper the line goes unrecorded rather than the call failing.
    try {
        return std::make_unique<JournallingLine>(std::move(line), journal_, Clock());
    } catch (const std::bad_alloc&) {
        return line;
    }
}

}  // namespace quorin::line

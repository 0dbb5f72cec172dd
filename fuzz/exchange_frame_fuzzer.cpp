// Bytes played as the printer's side of ExchangeFrame on a virtual line and clock: sound and
// broken replies, NAK, SYN, noise, pauses, partial and oversized frames, a port that fails. Every
// exchange must end within three sends of fifteen seconds at most, send the same frame each time,
// and end in a reply or in one of the link's own messages; the link stays usable after a failure.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/code_page_1251.h"
#include "common/driver_error.h"
#include "core/reply_faults.h"
#include "fuzz_check.h"
#include "line/line_timing.h"
#include "link/printer_link.h"
#include "support/fake_link_services.h"
#include "support/virtual_printer.h"

namespace quorin::fuzzing {
namespace {

using testing::Emission;
using testing::FakeLinkServices;
using testing::FaultKind;
using testing::ReceivedFrame;
using testing::VirtualPrinter;

constexpr uint64_t kSendDeadlineMs = 15000;
constexpr int kMaxSends = 3;
// An attempt's deadline counts from when its frame has left the port (a 512-byte frame at
// 115200 baud and the margin), and is noticed between reads, which last one read timeout at most.
constexpr uint64_t kDeadlineSlackMs =
    line::SendTimeMs(frame::kMaxRequestData + frame::kRequestFraming, 115200) +
    line::kReadTimeoutMs + 1;
constexpr int32_t kCommands[] = {45, 255, 90, 100, 42, 84, 44, 46};
constexpr size_t kMaxExchanges = 4;
constexpr char kNak = 0x15;
constexpr char kSyn = 0x16;

// What the printer says to each request, read from the input as it goes.
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(FuzzedDataProvider& input) : input_(input) {}

    std::vector<Emission> operator()(const ReceivedFrame& request, VirtualPrinter& printer) {
        std::vector<Emission> emissions;
        uint64_t delay = 0;
        const auto emit = [&](std::string bytes) {
            emissions.push_back({delay, std::move(bytes)});
            delay = 0;
        };
        for (int piece = 0; piece < 12 && input_.remaining_bytes() > 0; ++piece) {
            switch (input_.ConsumeIntegralInRange(0, 10)) {
                case 0:
                    emit(input_.ConsumeRandomLengthString(64));
                    break;
                case 1:
                    emit(printer.BuildReply(request, ReplyData()));
                    break;
                case 2:
                    emit(printer.BuildReply(
                        request, ReplyData(),
                        testing::Fault(
                            vprinter::kReplyFrameFaults[input_.ConsumeIntegralInRange<size_t>(
                                0, vprinter::kReplyFrameFaults.size() - 1)])));
                    break;
                case 3:
                    emit(std::string(1, kNak));
                    break;
                case 4:
                    emit(std::string(input_.ConsumeIntegralInRange(1, 40), kSyn));
                    break;
                case 5:
                    delay += input_.ConsumeIntegralInRange<uint64_t>(0, 16000);
                    break;
                case 6:
                    emit(printer.BuildReply(request, ReplyData(),
                                            testing::Fault(FaultKind::kPreviousSeq)));
                    break;
                case 7: {
                    // A frame cut short: the printer stops talking part of the way through.
                    const std::string reply = printer.BuildReply(request, ReplyData());
                    emit(reply.substr(0, input_.ConsumeIntegralInRange<size_t>(1, reply.size())));
                    break;
                }
                case 8:
                    emit(printer.BuildReply(request, ReplyData()) +
                         input_.ConsumeRandomLengthString(16));
                    break;
                case 9:
                    // More data than a reply may carry: its LEN is out of range.
                    emit(printer.BuildReply(
                        request, std::string(input_.ConsumeIntegralInRange(481, 600), '0')));
                    break;
                default:
                    return emissions;
            }
        }
        return emissions;
    }

private:
    std::string ReplyData() {
        if (input_.ConsumeBool()) return "0\t";
        return input_.ConsumeRandomLengthString(480);
    }

    FuzzedDataProvider& input_;
};

// The message for a frame the printer never acknowledged: the command in its wire form.
std::u16string NotAcknowledged(int32_t command) {
    std::string wire;
    for (int shift = 12; shift >= 0; shift -= 4) {
        wire.push_back(
            static_cast<char>(0x30 + ((static_cast<uint32_t>(command) >> shift) & 0x0F)));
    }
    return u"ЗОРМ не подтвердил команду " + WidenCp1251(wire) +
           u". Проверьте ленту перед повторной печатью";
}

int32_t NextSequence(int32_t sequence) { return sequence == 255 ? 32 : sequence + 1; }

class ExchangeSession {
public:
    explicit ExchangeSession(FuzzedDataProvider& input)
        : input_(input), services_(input.ConsumeIntegral<uint32_t>()), link_(Open()) {
        Require(link_.sequence() >= 32 && link_.sequence() <= 255, "first sequence out of range");
    }

    PrinterLink Open() {
        printer_.status = input_.ConsumeBytesAsString(8);
        printer_.Otherwise(ScriptedAnswers(input_));
        services_.Attach(u"COM7", printer_);
        return PrinterLink(services_, u"COM7", 115200);
    }

    void Run() {
        for (size_t i = 0; i < kMaxExchanges && input_.remaining_bytes() > 0; ++i) Exchange();
    }

private:
    void Exchange() {
        const int32_t command =
            input_.ConsumeBool()
                ? kCommands[input_.ConsumeIntegralInRange<size_t>(0, std::size(kCommands) - 1)]
                : input_.ConsumeIntegral<int32_t>();
        size_t size = input_.ConsumeIntegralInRange<size_t>(0, 64);
        switch (input_.ConsumeIntegralInRange(0, 7)) {
            case 0:
                size = frame::kMaxRequestData;
                break;
            case 1:
                size = frame::kMaxRequestData + input_.ConsumeIntegralInRange<size_t>(1, 100);
                break;
            default:
                break;
        }
        std::string data = input_.ConsumeBytesAsString(size);
        data.resize(size, '\t');
        services_.failWrites = input_.ConsumeIntegralInRange(0, 31) == 0;
        services_.readFailureCode.reset();
        if (input_.ConsumeIntegralInRange(0, 31) == 0) services_.readFailureCode = 5;

        const int32_t sequenceBefore = link_.sequence();
        const size_t framesBefore = printer_.writes().size();
        const uint64_t start = services_.clock.NowMs();
        std::u16string failure;
        ReplyFrame reply;
        bool failed = false;
        try {
            reply = ExchangeFrame(link_, command, data);
        } catch (const DriverError& error) {
            Require(error.code() == DriverError::kDriverFault, "link failure with a printer code");
            failure = error.message();
            failed = true;
        }
        const uint64_t end = services_.clock.NowMs();
        const std::vector<std::string> sent(printer_.writes().begin() + framesBefore,
                                            printer_.writes().end());

        if (data.size() > frame::kMaxRequestData) {
            Require(failed && failure == u"Превышен размер кадра Quorin", "oversized request",
                    Utf8(failure));
            Require(sent.empty() && link_.sequence() == sequenceBefore,
                    "oversized request wrote or used up a sequence number");
            return;
        }
        Require(link_.sequence() == NextSequence(sequenceBefore), "sequence not advanced by one");
        Require(end - start <= kMaxSends * (kSendDeadlineMs + kDeadlineSlackMs),
                "exchange ran past three sends of fifteen seconds");
        if (services_.failWrites) {
            // A write that fails is never retried.
            Require(failed && failure == u"Не удалось передать полный кадр на ЗОРМ", "failed write",
                    Utf8(failure));
            return;
        }
        Require(!sent.empty() && sent.size() <= kMaxSends, "frame sent more than three times");
        for (const std::string& frame : sent) {
            Require(frame == sent.front(), "a re-send differs from the first send");
        }
        Require(sent.front().size() == data.size() + 16, "request frame of the wrong length");

        if (!failed) {
            Require(reply.data.size() <= 480 && reply.status.size() == 8, "reply of a wrong shape");
            return;
        }
        if (failure == NotAcknowledged(command)) {
            // Given up only after three sends, or when the last attempt ran out of time.
            const uint64_t lastSend =
                printer_.received().empty() ? start : printer_.received().back().at;
            Require(sent.size() == kMaxSends || end - lastSend >= kSendDeadlineMs, "gave up early");
            return;
        }
        // A port that fails to read ends the exchange at once.
        Require(services_.readFailureCode.has_value() && sent.size() == 1 &&
                    failure == u"Ошибка чтения COM-порта (Linux 5)",
                "unexpected message", Utf8(failure));
    }

    FuzzedDataProvider& input_;
    VirtualPrinter printer_;
    FakeLinkServices services_;
    PrinterLink link_;
};

}  // namespace
}  // namespace quorin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider input(bytes, size);
    quorin::fuzzing::ExchangeSession session(input);
    session.Run();
    return 0;
}

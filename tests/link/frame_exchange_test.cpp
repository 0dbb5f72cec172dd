#include <string>
#include <vector>

#include "link/printer_link.h"
#include "link_test_fixture.h"

namespace quorin::testing {
namespace {

using Bytes = std::string;

class FrameExchange : public LinkTest {
protected:
    FrameExchange() { OpenLink(); }

    ReplyFrame Exchange(int32_t command = 45, std::string_view data = {}) {
        return ExchangeFrame(link, command, data);
    }
};

// The clock starts at 1000000 ms, so the first frame carries SEQ 32 + 1000000 % 224 = 96.
constexpr uint8_t kFirstSequence = 96;

TEST_F(FrameExchange, StatusRequestGoesOutAsTheSixteenBytesOfTheProtocol) {
    Exchange();
    ASSERT_EQ(printer.writes().size(), 1u);
    // LEN 42, SEQ 0x60, CMD 45, no data, ENQ, BCC 0x0200 (the sum of LEN to ENQ), ETX.
    EXPECT_EQ(printer.writes()[0], Bytes("\x01"
                                         "002:"
                                         "\x60"
                                         "002="
                                         "\x05"
                                         "0200"
                                         "\x03"));
}

TEST_F(FrameExchange, DataGoesOutUnchangedInsideASoundFrame) {
    const Bytes data("\x01\x03\x05\tПример\xff", 12);
    Exchange(42, data);
    ASSERT_EQ(printer.received().size(), 1u);
    EXPECT_TRUE(Frame(0).intact);
    EXPECT_EQ(Frame(0).command, 42);
    EXPECT_EQ(Frame(0).data, data);
    EXPECT_EQ(Frame(0).raw.size(), data.size() + 16);
}

TEST_F(FrameExchange, CommandCodeTravelsAsItsLowSixteenBitsInNibbles) {
    const struct {
        int32_t command;
        Bytes wire;
    } cases[] = {
        {45, "002="}, {44, "002<"}, {255, "00??"}, {100, "0064"}, {0x1002D, "002="}, {-1, "????"},
    };
    for (const auto& c : cases) {
        printer.Then(AnswerWith("0\t"));
        Exchange(c.command);
        EXPECT_EQ(printer.received().back().raw.substr(6, 4), c.wire) << c.command;
    }
}

TEST_F(FrameExchange, LargestRequestFillsFiveHundredTwelveBytes) {
    Exchange(42, Bytes(496, 'x'));
    ASSERT_EQ(printer.writes().size(), 1u);
    EXPECT_EQ(printer.writes()[0].size(), 512u);
    EXPECT_EQ(printer.writes()[0].substr(1, 4), "021:");  // 538 = 496 + 42
    EXPECT_TRUE(Frame(0).intact);
}

TEST_F(FrameExchange, OversizedRequestFailsBeforeAnythingIsSentAndKeepsTheSequence) {
    const DriverError error = FailureOf([&] { Exchange(42, Bytes(497, 'x')); });
    EXPECT_EQ(error.message(), u"Превышен размер кадра Quorin") << Utf8(error.message());
    EXPECT_EQ(error.code(), -1);
    EXPECT_TRUE(printer.writes().empty());
    Exchange();
    EXPECT_EQ(Frame(0).sequence, kFirstSequence);
}

TEST_F(FrameExchange, AcceptedReplyHandsOverItsDataAndStatusBytes) {
    printer.status = Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    printer.Then(AnswerWith("0\tfirst\t\tlast\t"));
    const ReplyFrame reply = Exchange();
    EXPECT_EQ(reply.data, "0\tfirst\t\tlast\t");
    EXPECT_EQ(reply.status, printer.status);
}

TEST_F(FrameExchange, ReplyDataMayBeEmptyOrFourHundredEightyBytes) {
    for (const Bytes& data : {Bytes(), Bytes(480, 'y')}) {
        printer.Then(AnswerWith(data));
        EXPECT_EQ(Exchange().data, data);
    }
    EXPECT_EQ(printer.received().size(), 2u) << "neither reply may need a re-send";
}

// A frame start whose LEN already rules it out; nothing follows it.
Reaction HeaderOnly(const char* length) {
    return [length](const ReceivedFrame&, VirtualPrinter&) {
        return std::vector<Emission>{{0, Bytes("\x01") + length}};
    };
}

// A rejected or missing reply is answered by sending the very same frame again; after a NAK or a
// broken frame as soon as the frame has surely left the port (its 2 ms on the line at 115200 and
// the 20 ms margin), after silence once the quiet period of 500 ms has passed since then. The
// fake's line is instant, so the NAK comes before that moment; reads go in 35 ms steps.
struct ResendCase {
    const char* name;
    Reaction firstReply;
    uint64_t resendAfterMs;
};

TEST(FrameExchangeResend, RejectedOrMissingReplyIsFollowedByTheSameFrameAgain) {
    constexpr uint64_t kRejected = OnReadStep(kStatusFrameSentMs);
    const ResendCase cases[] = {
        {"NAK", Nak(), kRejected},
        {"silence", Silence(), OnReadStep(kStatusFrameSentMs + 500)},
        {"LEN 50", Defective({.kind = FaultKind::kBadLen, .len_value = 50}), kRejected},
        {"LEN 50 judged on its own", HeaderOnly("0032"), kRejected},
        {"LEN 532 judged on its own", HeaderOnly("0214"), kRejected},
        {"LEN 0 judged on its own", HeaderOnly("0000"), kRejected},
        {"LEN 532", Defective(FaultKind::kBadLen), kRejected},
        {"LEN byte above 0x3F", Defective(FaultKind::kBadLenByte), kRejected},
        {"wrong BCC", Defective(FaultKind::kBadBcc), kRejected},
        {"BCC byte above 0x3F", Defective(FaultKind::kBadBccByte), kRejected},
        {"no ETX", Defective(FaultKind::kNoEtx), kRejected},
        {"no ENQ", Defective(FaultKind::kNoEnq), kRejected},
        {"no EOT", Defective(FaultKind::kNoEot), kRejected},
    };
    for (const ResendCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedLine line;
        line.printer.Then(c.firstReply);
        line.printer.Then(AnswerWith("0\tsecond\t"));

        const ReplyFrame reply = ExchangeFrame(line.link, 45, {});

        EXPECT_EQ(reply.data, "0\tsecond\t");
        const std::vector<ReceivedFrame>& sent = line.printer.received();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].raw, sent[0].raw);
        EXPECT_EQ(sent[1].at - sent[0].at, c.resendAfterMs);
    }
}

TEST(FrameExchangeGivingUp, ThreeFailedSendsEndInTheNotAcknowledgedMessage) {
    const struct {
        const char* name;
        Reaction reply;
        int32_t command;
        std::u16string message;
    } cases[] = {
        {"NAK", Nak(), 45,
         u"ЗОРМ не подтвердил команду 002=. Проверьте ленту перед повторной печатью"},
        {"silence", Silence(), 44,
         u"ЗОРМ не подтвердил команду 002<. Проверьте ленту перед повторной печатью"},
        {"bad BCC", Defective(FaultKind::kBadBcc), 255,
         u"ЗОРМ не подтвердил команду 00??. Проверьте ленту перед повторной печатью"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedLine line;
        line.printer.Then(3, c.reply);
        line.printer.Then(AnswerWith("0\tnever asked for\t"));

        const DriverError error = FailureOf([&] { ExchangeFrame(line.link, c.command, {}); });

        EXPECT_EQ(error.message(), c.message) << Utf8(error.message());
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(line.printer.received().size(), 3u);
    }
}

TEST_F(FrameExchange, SilentPrinterCostsThreeQuietPeriods) {
    printer.Otherwise(Silence());
    const uint64_t start = Now();
    FailureOf([&] { Exchange(); });
    ASSERT_EQ(printer.received().size(), 3u);
    EXPECT_EQ(Frame(0).at, start);
    EXPECT_EQ(Frame(1).at, start + 525);
    EXPECT_EQ(Frame(2).at, start + 1050);
    EXPECT_EQ(Now(), start + 1575);
}

// The printer's own schedule of bytes, one every `intervalMs`, with no reply after them.
Reaction EveryInterval(char byte, int count, uint64_t intervalMs) {
    return [=](const ReceivedFrame&, VirtualPrinter&) {
        return std::vector<Emission>(static_cast<size_t>(count),
                                     Emission{intervalMs, Bytes(1, byte)});
    };
}

TEST_F(FrameExchange, SynKeepsTheAttemptOpenWhileNoiseDoesNot) {
    const struct {
        const char* name;
        char byte;
        uint64_t resendAfterMs;
    } cases[] = {
        // Twenty bytes 100 ms apart: the last SYN comes at 2000 ms and renews the wait to 2500.
        {"SYN", '\x16', 2525},
        // Noise leaves the quiet deadline where the send put it, 522 ms after the write: the
        // reads follow the bytes to 500 ms, and the next read step ends at 535.
        {"noise", '\x7f', 535},
        {"stray ETX", '\x03', 535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = printer.received().size();
        printer.Then(EveryInterval(c.byte, 20, 100));
        Exchange();
        ASSERT_EQ(printer.received().size() - before, 2u);
        EXPECT_EQ(Frame(before + 1).at - Frame(before).at, c.resendAfterMs);
        printer.DropPending();
    }
}

TEST_F(FrameExchange, SynBurstsLetAReplyArriveLongAfterTheQuietPeriod) {
    printer.Then(SynBurst(30, 400, After(400, AnswerWith("0\tlate but fine\t"))));
    const uint64_t start = Now();
    EXPECT_EQ(Exchange().data, "0\tlate but fine\t");
    EXPECT_EQ(printer.received().size(), 1u);
    EXPECT_EQ(Now(), start + 31 * 400);
}

TEST_F(FrameExchange, AttemptThatRanIntoTheSendDeadlineIsNotRepeated) {
    printer.Then(SynBurst(100, 400, Silence()));
    printer.Then(AnswerWith("0\tnever asked for\t"));
    const uint64_t start = Now();
    const DriverError error = FailureOf([&] { Exchange(); });
    EXPECT_EQ(error.message(),
              u"ЗОРМ не подтвердил команду 002=. Проверьте ленту перед повторной печатью");
    EXPECT_EQ(printer.received().size(), 1u);
    EXPECT_GE(Now(), start + kStatusFrameSentMs + 15000);
    EXPECT_LT(Now(), start + kStatusFrameSentMs + 15000 + 35);
}

TEST_F(FrameExchange, SynBurstThatStopsShortOfTheDeadlineEndsInAQuietPeriodAndAResend) {
    printer.Then(SynBurst(10, 400, Silence()));
    Exchange();
    ASSERT_EQ(printer.received().size(), 2u);
    EXPECT_EQ(Frame(1).at - Frame(0).at, 4000u + 525u);
}

TEST_F(FrameExchange, NoiseBeforeTheFrameIsSkipped) {
    printer.Then(NoiseThen(Bytes("\x03\x7f\x30\x02\xff\x04\x05", 7), AnswerWith("0\tok\t")));
    EXPECT_EQ(Exchange().data, "0\tok\t");
    EXPECT_EQ(printer.received().size(), 1u);
}

TEST_F(FrameExchange, ReplyToAnotherExchangeIsDroppedAndTheRightOneAccepted) {
    const struct {
        const char* name;
        FaultKind stranger;
    } cases[] = {
        {"late reply with the previous SEQ", FaultKind::kPreviousSeq},
        {"reply to another command", FaultKind::kWrongCmd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = printer.received().size();
        const FaultKind stranger = c.stranger;
        printer.Then([stranger](const ReceivedFrame& request, VirtualPrinter& self) {
            return std::vector<Emission>{
                {0, self.BuildReply(request, "0\tstranger\t", Fault(stranger))},
                {100, self.BuildReply(request, "0\tmine\t")},
            };
        });
        EXPECT_EQ(Exchange().data, "0\tmine\t");
        EXPECT_EQ(printer.received().size() - before, 1u);
    }
}

TEST_F(FrameExchange, LateReplyLeftOnTheLineIsDroppedByTheNextExchange) {
    // The first command's reply comes only after its third attempt has given up.
    printer.Then(2, Silence());
    printer.Then(After(600, AnswerWith("0\tfor the first\t")));
    FailureOf([&] { Exchange(); });
    ASSERT_TRUE(printer.HasPending());

    printer.Then(After(200, AnswerWith("0\tfor the second\t")));
    EXPECT_EQ(Exchange().data, "0\tfor the second\t");
    EXPECT_EQ(printer.received().size(), 4u);
}

TEST_F(FrameExchange, LateReplyAloneDoesNotEndTheWaitButSilenceAfterItDoes) {
    printer.Then(LateReplyThen(Silence()));
    const ReplyFrame reply = Exchange();
    EXPECT_EQ(reply.data, "0\t");
    ASSERT_EQ(printer.received().size(), 2u);
    EXPECT_EQ(Frame(1).at - Frame(0).at, 525u);
}

TEST_F(FrameExchange, ReadFailurePassesThroughWithoutAResend) {
    services.readFailureCode = 22;
    const DriverError error = FailureOf([&] { Exchange(); });
    EXPECT_EQ(error.message(), u"Ошибка чтения COM-порта (Linux 22)") << Utf8(error.message());
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(printer.received().size(), 1u);
}

TEST_F(FrameExchange, ShortWriteFailsWithoutAResendButUsesUpTheSequenceNumber) {
    services.failWrites = true;
    const DriverError error = FailureOf([&] { Exchange(); });
    EXPECT_EQ(error.message(), u"Не удалось передать полный кадр на ЗОРМ") << Utf8(error.message());
    EXPECT_EQ(error.code(), -1);
    // The system's refusal stays with the failure for the tools that show it.
    ASSERT_TRUE(error.systemFailure().has_value());
    EXPECT_EQ(error.systemFailure()->operation, SystemOperation::WritePort);
    EXPECT_EQ(error.systemFailure()->code, 1460u);
    services.failWrites = false;
    Exchange();
    ASSERT_EQ(printer.received().size(), 1u);
    EXPECT_EQ(Frame(0).sequence, kFirstSequence + 1);
}

TEST_F(FrameExchange, SuccessiveFramesCarryConsecutiveSequenceNumbersAndResendsKeepTheirs) {
    Exchange();
    printer.Then(Nak());
    Exchange();
    Exchange();
    ASSERT_EQ(printer.received().size(), 4u);
    EXPECT_EQ(Frame(0).sequence, kFirstSequence);
    EXPECT_EQ(Frame(1).sequence, kFirstSequence + 1);
    EXPECT_EQ(Frame(2).sequence, kFirstSequence + 1);
    EXPECT_EQ(Frame(3).sequence, kFirstSequence + 2);
}

TEST(FrameSequence, FirstSequenceNumberFollowsTheClockAtOpening) {
    const struct {
        uint64_t openedAtMs;
        uint8_t first;
    } cases[] = {{0, 32}, {1, 33}, {223, 255}, {224, 32}, {447, 255}, {1000000, 96}};
    for (const auto& c : cases) {
        VirtualPrinter printer;
        FakeLinkServices services(c.openedAtMs);
        services.Attach(u"COM7", printer);
        PrinterLink link(services, u"COM7", 115200);
        ExchangeFrame(link, 45, {});
        EXPECT_EQ(printer.received().at(0).sequence, c.first) << c.openedAtMs;
    }
}

TEST(FrameSequence, TwoHundredFiftyFiveIsFollowedByThirtyTwo) {
    VirtualPrinter printer;
    FakeLinkServices services(223);
    services.Attach(u"COM7", printer);
    PrinterLink link(services, u"COM7", 115200);
    for (int i = 0; i < 3; ++i) ExchangeFrame(link, 45, {});
    ASSERT_EQ(printer.received().size(), 3u);
    EXPECT_EQ(printer.received()[0].sequence, 255);
    EXPECT_EQ(printer.received()[1].sequence, 32);
    EXPECT_EQ(printer.received()[2].sequence, 33);
}

TEST(FrameChecksumTest, SumsUnsignedBytesModulo65536) {
    EXPECT_EQ(FrameChecksum(""), 0);
    EXPECT_EQ(FrameChecksum("\xff\x01"), 0x100);
    EXPECT_EQ(FrameChecksum(Bytes(257, '\xff')), (257 * 255) % 65536);
    EXPECT_EQ(FrameChecksum(Bytes(300, '\xff')), (300 * 255) % 65536);
}

// A printer on a line that carries bytes at the speed the port was opened at, both ways.
struct PacedLineSetup {
    PacedLineSetup(uint32_t baud, LinePace pace) : link(Open(baud, pace)) {}

    PrinterLink Open(uint32_t baud, LinePace pace) {
        services.pace = pace;
        return AttachedLink(services, printer, baud);
    }

    VirtualPrinter printer;
    FakeLinkServices services;
    PrinterLink link;
};

const char* PaceName(LinePace pace) {
    return pace == LinePace::kBuffered ? "write returns at once" : "write waits for the line";
}

// Frames whose own time on the line is longer than the quiet period: the bug was a re-send that
// started while the printer was still receiving the first copy.
struct SlowFrameCase {
    uint32_t baud;
    size_t dataBytes;
    uint64_t wireMs;  // the whole frame's time on the line
};

constexpr SlowFrameCase kSlowFrames[] = {
    {9600, 496, 534},   // 512 bytes
    {2400, 496, 2134},  // 512 bytes
    {1200, 84, 834},    // 100 bytes
    {1200, 496, 4267},  // 512 bytes
};

TEST(FrameExchangeOnAPacedLine, SilenceIsCountedFromTheFramesLastByteAndNoCopyOverlapsAnother) {
    for (const SlowFrameCase& c : kSlowFrames) {
        for (LinePace pace : {LinePace::kBuffered, LinePace::kDrained}) {
            SCOPED_TRACE(std::to_string(c.baud) + " baud, " + std::to_string(c.dataBytes) +
                         " data bytes, " + PaceName(pace));
            PacedLineSetup line(c.baud, pace);
            line.printer.Otherwise(Silence());
            const uint64_t start = line.services.clock.NowMs();

            const DriverError error =
                FailureOf([&] { ExchangeFrame(line.link, 42, Bytes(c.dataBytes, 'x')); });

            EXPECT_EQ(error.message(),
                      u"ЗОРМ не подтвердил команду 002:. Проверьте ленту перед повторной печатью");
            const std::vector<ReceivedFrame>& sent = line.printer.received();
            ASSERT_EQ(sent.size(), 3u) << "three sends at most";
            EXPECT_EQ(sent[0].at - sent[0].sentAt, c.wireMs);
            for (size_t i = 1; i < sent.size(); ++i) {
                EXPECT_EQ(sent[i].raw, sent[0].raw);
                EXPECT_FALSE(sent[i].sentOverEarlierFrame) << "send " << i + 1;
                // Not before the earlier copy's last byte plus the quiet period; no later than
                // the margin and one read step after that.
                EXPECT_GE(sent[i].sentAt, sent[i - 1].at + 500) << "send " << i + 1;
                EXPECT_LE(sent[i].sentAt, sent[i - 1].at + 500 + 20 + 35) << "send " << i + 1;
            }
            EXPECT_GE(line.services.clock.NowMs(), sent[2].at + 500);
            EXPECT_LE(line.services.clock.NowMs() - start, 3 * (c.wireMs + 500 + 20 + 35));
        }
    }
}

TEST(FrameExchangeOnAPacedLine, ReplyAfterASlowFrameIsTakenWithoutAResend) {
    const struct {
        const char* name;
        Reaction reply;
        uint64_t answerDelayMs;
    } replies[] = {
        {"at once", AnswerWith("0\t"), 0},
        {"just inside the quiet period", After(480, AnswerWith("0\t")), 480},
        // 505 bytes: over four seconds at 1200 baud; each byte renews the quiet period.
        {"longest reply", AnswerWith(Bytes(480, 'r')), 0},
    };
    for (const SlowFrameCase& c : kSlowFrames) {
        for (const auto& r : replies) {
            SCOPED_TRACE(std::to_string(c.baud) + " baud, " + std::to_string(c.dataBytes) +
                         " data bytes, reply " + r.name);
            PacedLineSetup line(c.baud, LinePace::kBuffered);
            line.printer.Then(r.reply);

            const ReplyFrame reply = ExchangeFrame(line.link, 42, Bytes(c.dataBytes, 'x'));

            ASSERT_EQ(line.printer.received().size(), 1u);
            const ReceivedFrame& request = line.printer.received()[0];
            const uint64_t replyBytes = reply.data.size() + 25;
            // The reply was read as the line delivered it, not sooner.
            EXPECT_GE(line.services.clock.NowMs(),
                      request.at + r.answerDelayMs + line::WireTimeMs(replyBytes, c.baud));
        }
    }
}

TEST(FrameExchangeOnAPacedLine, SynRenewalsStillHoldTheAttemptOpenAfterASlowFrame) {
    for (LinePace pace : {LinePace::kBuffered, LinePace::kDrained}) {
        SCOPED_TRACE(PaceName(pace));
        PacedLineSetup line(1200, pace);
        line.printer.Then(SynBurst(10, 400, After(400, AnswerWith("0\tbusy, then done\t"))));

        EXPECT_EQ(ExchangeFrame(line.link, 42, Bytes(496, 'x')).data, "0\tbusy, then done\t");

        ASSERT_EQ(line.printer.received().size(), 1u);
        // Ten SYNs 400 ms apart, the reply 400 ms after the last, and its time on the line.
        const size_t replyBytes = std::string("0\tbusy, then done\t").size() + 25;
        EXPECT_EQ(line.services.clock.NowMs(),
                  line.printer.received()[0].at + 11 * 400 + line::WireTimeMs(replyBytes, 1200));
    }
}

TEST(FrameExchangeOnAPacedLine, SynRenewalsEndAtTheSendDeadlineCountedFromTheFramesLastByte) {
    PacedLineSetup line(1200, LinePace::kBuffered);
    line.printer.Then(SynBurst(100, 400, Silence()));
    line.printer.Then(AnswerWith("0\tnever asked for\t"));
    const uint64_t start = line.services.clock.NowMs();

    FailureOf([&] { ExchangeFrame(line.link, 42, Bytes(496, 'x')); });

    EXPECT_EQ(line.printer.received().size(), 1u);
    const uint64_t sentAt = start + line::SendTimeMs(512, 1200);
    EXPECT_GE(line.services.clock.NowMs(), sentAt + 15000);
    EXPECT_LT(line.services.clock.NowMs(), sentAt + 15000 + 35);
}

TEST(FrameExchangeOnAPacedLine, NakThatComesWhileTheFrameIsStillOnTheLineBringsNoCopyOnTopOfIt) {
    // A NAK left over from before, heard while the slow frame is still crossing: the copy that
    // follows it waits until the first has left.
    PacedLineSetup line(1200, LinePace::kBuffered);
    const uint64_t start = line.services.clock.NowMs();
    line.printer.Put("\x15", start + 100);
    line.printer.Then(Silence());

    EXPECT_EQ(ExchangeFrame(line.link, 42, Bytes(496, 'x')).data, "0\t");

    const std::vector<ReceivedFrame>& sent = line.printer.received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[1].sentOverEarlierFrame);
    EXPECT_GT(sent[0].at, start + 4000);
    EXPECT_GE(sent[1].sentAt, sent[0].at + 20);
    EXPECT_LT(sent[1].sentAt, sent[0].at + 20 + 35);
}

TEST(FrameExchangeOnAPacedLine, SoundReplyToTheFirstCopyAfterAStrayNakIsTakenWithoutAResend) {
    PacedLineSetup line(1200, LinePace::kBuffered);
    line.printer.Put("\x15", line.services.clock.NowMs() + 10);
    line.printer.Then(AnswerWith("0\tfirst copy\t"));

    // The 16-byte frame is on the line for 134 ms; the reply starts once it has arrived.
    EXPECT_EQ(ExchangeFrame(line.link, 45, {}).data, "0\tfirst copy\t");
    EXPECT_EQ(line.printer.received().size(), 1u);
}

TEST(FrameExchangeOnAPacedLine, AtTheDefaultSpeedASilentPrinterStillCostsThreeQuietPeriods) {
    // 115200 baud: a status frame is on the line for 2 ms, so the quiet periods in 35 ms read
    // steps come out as before, whether the line is instant or paced. A write that waits for the
    // line starts the read steps 2 ms later.
    const struct {
        LinePace pace;
        uint64_t resendAfterMs;
    } cases[] = {
        {LinePace::kInstant, 525},
        {LinePace::kBuffered, 525},
        {LinePace::kDrained, 527},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pace));
        PacedLineSetup line(115200, c.pace);
        line.printer.Otherwise(Silence());
        const uint64_t start = line.services.clock.NowMs();
        FailureOf([&] { ExchangeFrame(line.link, 45, {}); });
        const std::vector<ReceivedFrame>& sent = line.printer.received();
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].sentAt, start);
        EXPECT_EQ(sent[1].sentAt, start + c.resendAfterMs);
        EXPECT_EQ(sent[2].sentAt, start + 2 * c.resendAfterMs);
        EXPECT_EQ(line.services.clock.NowMs(), start + 3 * c.resendAfterMs);
    }
}

TEST(LineTiming, WireTimeIsTenBitsAByteRoundedUp) {
    const struct {
        size_t bytes;
        uint32_t baud;
        uint64_t ms;
    } cases[] = {
        {0, 1200, 0},     {1, 1200, 9},    {100, 1200, 834},  {512, 1200, 4267},
        {512, 9600, 534}, {16, 115200, 2}, {512, 115200, 45}, {115, 115200, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line::WireTimeMs(c.bytes, c.baud), c.ms) << c.bytes << " at " << c.baud;
    }
}

TEST(LineTiming, WriteBoundStaysOneSecondFromTenThousandBaudUpAndAlwaysCoversTheFrame) {
    const struct {
        uint32_t baud;
        uint32_t perByteMs;
    } cases[] = {{1200, 8},  {2400, 4},  {4800, 2},  {9600, 1},  {9999, 1},
                 {10000, 1}, {10001, 0}, {19200, 0}, {57600, 0}, {115200, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(line::WriteTimeoutPerByteMs(c.baud), c.perByteMs) << c.baud;
    }
    EXPECT_EQ(line::WriteBoundMs(512, 115200), 1000u);
    for (uint32_t baud = 1200; baud <= 115200; ++baud) {
        // The longest frame and the margin leave the port well inside the bound, at any speed.
        ASSERT_GT(line::WriteBoundMs(512, baud), line::SendTimeMs(512, baud)) << baud;
    }
}

}  // namespace
}  // namespace quorin::testing

namespace quorin::testing {
namespace {

// A probe is one send and one wait of the caller's length: a silent port costs that wait and
// nothing more, and a printer that answers is heard as in a full exchange.
TEST_F(FrameExchange, ProbeSendsOnceAndWaitsOnlyTheQuietPeriodGiven) {
    printer.Then(Silence());
    const uint64_t start = Now();
    EXPECT_FALSE(ProbeFrame(link, 45, {}, 90).has_value());
    EXPECT_EQ(printer.received().size(), 1U);
    // The wait counts from the moment the 16-byte status request has left the port.
    const uint64_t leftAt = start + line::SendTimeMs(16, link->baudRate());
    EXPECT_GE(Now(), leftAt + 90U);
    EXPECT_LT(Now(), leftAt + 90U + line::kReadTimeoutMs);

    const auto reply = ProbeFrame(link, 45, {}, 90);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->data, "0\t");
    EXPECT_EQ(Frame(1).sequence, Frame(0).sequence + 1);

    printer.Then(Nak());
    EXPECT_FALSE(ProbeFrame(link, 45, {}, 90).has_value());
    EXPECT_EQ(printer.received().size(), 3U) << "a NAK is not answered by a re-send";
    EXPECT_THROW(ProbeFrame(link, 45, std::string(497, 'x'), 90), DriverError);
    EXPECT_EQ(printer.received().size(), 3U);
}

}  // namespace
}  // namespace quorin::testing

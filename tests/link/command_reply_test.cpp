/*
 * Checks how a printer reply becomes fields, a number or a DriverError, first on plain strings and
 * then over an open link to a scripted printer. Tests queue reactions, which the printer uses up
 * in order, one per frame it receives, and then compare the outcome with the frames it recorded. A
 * non-zero result code makes ExecuteCommand send a second command, 100, to ask for the error's
 * text. Trouble with that query must not hide the original code, so many cases queue a refusal
 * followed by a reaction meant for the query.
 */
#include "link/command_reply.h"

#include <optional>
#include <string>
#include <vector>

#include "link_test_fixture.h"

namespace quorin::testing {
namespace {

using Fields = std::vector<std::string>;

// A TAB ends a field and does not separate two: "0\t\t" is "0" and an empty field, a lone TAB is
// one empty field, and empty data has no fields at all.
TEST(SplitReplyTest, DataSplitsIntoTabTerminatedFields) {
    const struct {
        std::string data;
        Fields fields;
    } cases[] = {
        {"", {}},
        {"0\t", {"0"}},
        {"\t", {""}},
        {"0\t\t", {"0", ""}},
        {"0\tPrintColumns\t48\t", {"0", "PrintColumns", "48"}},
        {"0\t\t\tlast\t", {"0", "", "", "last"}},
    };
    for (const auto& c : cases) {
        const CommandReply reply = SplitReply(ReplyFrame{c.data, "abcdefgh"});
        EXPECT_EQ(reply.fields, c.fields) << c.data;
        EXPECT_EQ(reply.status, "abcdefgh");
    }
}

// One unterminated tail spoils the whole reply: "0\tabc" fails although its first field is
// complete. Code -1 marks an error raised by the driver, not a result code read from the reply.
TEST(SplitReplyTest, DataThatDoesNotEndInATabIsRejectedWhole) {
    for (const std::string data : {"0", "0\tabc", "0\t\tx", "x"}) {
        const DriverError error = FailureOf([&] { SplitReply(ReplyFrame{data, "12345678"}); });
        EXPECT_EQ(error.message(), u"Некорректный формат полей ответа Quorin") << data;
        EXPECT_EQ(error.code(), -1);
    }
}

// The limit is on the value and not on the digit count: the last case has 22 digits and still
// fits. The minimum is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
TEST(ParseReplyIntegerTest, AcceptsAnOptionalMinusAndDigitsWithinThirtyTwoBits) {
    const struct {
        std::string field;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"00", 0},
        {"-0", 0},
        {"48", 48},
        {"0048", 48},
        {"-17", -17},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0000000000002147483647", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseReplyInteger(c.field), c.value) << c.field;
}

// Includes the first value past each limit, and a run of nines too big even for 64 bits, which a
// parser that checks the range only after adding up the digits would overflow on.
TEST(ParseReplyIntegerTest, RejectsEverythingElse) {
    for (const std::string field :
         {"", "-", "+1", " 1", "1 ", "1a", "a1", "--1", "1-", "0x10", "2147483648", "-2147483649",
          "99999999999999999999", "1.0", "\t"}) {
        const DriverError error = FailureOf([&] { ParseReplyInteger(field); });
        EXPECT_EQ(error.message(), u"ЗОРМ вернул некорректный числовой параметр") << field;
        EXPECT_EQ(error.code(), -1);
    }
}

// The link is opened before each test body, and the opening does not show in commands(), so
// Frame(0) is the first command the test itself sends.
class ExecuteCommandTest : public LinkTest {
protected:
    ExecuteCommandTest() { OpenLink(); }
};

// The result code stays in the reply as field 0, so the command's own values start at index 1.
TEST_F(ExecuteCommandTest, ResultCodeZeroReturnsTheFieldsAndStatus) {
    printer.status = "\x11\x22\x33\x44\x55\x66\x77\x08";
    printer.Then(AnswerWith("0\tvalue\t"));
    const CommandReply reply = ExecuteCommand(link, 90, "1\t");
    EXPECT_EQ(reply.fields, (Fields{"0", "value"}));
    EXPECT_EQ(reply.status, printer.status);
    EXPECT_EQ(printer.commands(), (std::vector<int32_t>{90}));
}

// The order of the checks decides the message. "0" has no final TAB, so splitting fails before the
// code is read; a lone TAB gives one empty field, which gets past the missing-code check and fails
// as a number.
TEST_F(ExecuteCommandTest, MalformedRepliesFailWithoutAskingForAnErrorText) {
    const struct {
        std::string data;
        std::u16string message;
    } cases[] = {
        {"", u"ЗОРМ вернул ответ без кода результата"},
        {"0", u"Некорректный формат полей ответа Quorin"},
        {"0\tvalue", u"Некорректный формат полей ответа Quorin"},
        {"ok\t", u"ЗОРМ вернул некорректный числовой параметр"},
        {"+0\t", u"ЗОРМ вернул некорректный числовой параметр"},
        {" 0\t", u"ЗОРМ вернул некорректный числовой параметр"},
        {"\t", u"ЗОРМ вернул некорректный числовой параметр"},
    };
    for (const auto& c : cases) {
        printer.Then(AnswerWith(c.data));
        // The printer keeps the frames of earlier cases, so only the growth counts. Growth of one
        // proves there was neither a resend nor a query for the text.
        const size_t before = printer.received().size();
        const DriverError error = FailureOf([&] { ExecuteCommand(link, 45, {}); });
        EXPECT_EQ(error.message(), c.message) << c.data << ": " << Utf8(error.message());
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(printer.received().size() - before, 1u) << c.data;
    }
}

// Success is judged on the parsed number, while the field is returned as the printer wrote it.
TEST_F(ExecuteCommandTest, ZeroWrittenAnyWayCountsAsSuccess) {
    for (const std::string code : {"00", "-0", "0000"}) {
        printer.Then(AnswerWith(code + "\t"));
        EXPECT_EQ(ExecuteCommand(link, 45, {}).fields, Fields{code});
    }
}

// Only the refusal is queued; the printer answers command 100 by itself from errorTexts. The text
// is stored there in code page 1251 and must arrive in the message as UTF-16.
TEST_F(ExecuteCommandTest, RefusalCarriesThePrinterCodeAndItsOwnText) {
    printer.errorTexts[35] = Cp1251(u"Нет бумаги");
    printer.Then(Refuse(35));
    const DriverError error = FailureOf([&] { ExecuteCommand(link, 42, "text\t"); });
    EXPECT_EQ(error.message(), u"Ошибка ЗОРМ 35 — Нет бумаги") << Utf8(error.message());
    EXPECT_EQ(error.code(), 35);
    EXPECT_EQ(printer.commands(), (std::vector<int32_t>{42, 100}));
    EXPECT_EQ(Frame(1).data, "35\t");
}

// The code is parsed and written out anew before use: "0035" becomes 35, the query carries "35\t"
// and the message quotes 35.
TEST_F(ExecuteCommandTest, ResultCodeIsQuotedAndAskedAboutInItsCanonicalForm) {
    const struct {
        std::string field;
        int32_t code;
        std::string asked;
        std::u16string message;
    } cases[] = {
        {"-7", -7, "-7\t", u"Ошибка ЗОРМ -7 — Сбой"},
        {"0035", 35, "35\t", u"Ошибка ЗОРМ 35 — Сбой"},
        {"-2147483648", -2147483647 - 1, "-2147483648\t", u"Ошибка ЗОРМ -2147483648 — Сбой"},
        {"2147483647", 2147483647, "2147483647\t", u"Ошибка ЗОРМ 2147483647 — Сбой"},
    };
    for (const auto& c : cases) {
        printer.Then(AnswerWith(c.field + "\t"));
        // Meant for the text query, as the reaction queued before it is used up by command 45.
        printer.Then(AnswerWith("0\t" + c.asked + Cp1251(u"Сбой") + "\t"));
        const DriverError error = FailureOf([&] { ExecuteCommand(link, 45, {}); });
        EXPECT_EQ(error.message(), c.message) << Utf8(error.message());
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(printer.received().back().data, c.asked);
    }
}

// The text is field 2, so at least three fields are needed, and field 0 must be exactly "0": here
// "00" and "-0" do not count as success, unlike in the reply to the command itself. An empty text
// still brings the dash, while an unusable answer leaves the bare code.
TEST_F(ExecuteCommandTest, ErrorTextIsAddedOnlyFromASoundThreeFieldAnswer) {
    const struct {
        const char* name;
        std::string textReply;
        std::u16string message;
    } cases[] = {
        {"text", "0\t12\t" + Cp1251(u"Открыта крышка") + "\t", u"Ошибка ЗОРМ 12 — Открыта крышка"},
        {"empty text", "0\t12\t\t", u"Ошибка ЗОРМ 12 — "},
        {"field 1 is not looked at", "0\tanything\ttext\t", u"Ошибка ЗОРМ 12 — text"},
        {"fields after the text", "0\t12\ttext\tmore\t", u"Ошибка ЗОРМ 12 — text"},
        {"two fields", "0\t12\t", u"Ошибка ЗОРМ 12"},
        {"result code 00", "00\t12\ttext\t", u"Ошибка ЗОРМ 12"},
        {"result code -0", "-0\t12\ttext\t", u"Ошибка ЗОРМ 12"},
        {"text query refused", "5\t12\ttext\t", u"Ошибка ЗОРМ 12"},
        {"no final TAB", "0\t12\ttext", u"Ошибка ЗОРМ 12"},
        {"no fields", "", u"Ошибка ЗОРМ 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.Then(Refuse(12));
        printer.Then(AnswerWith(c.textReply));
        const DriverError error = FailureOf([&] { ExecuteCommand(link, 45, {}); });
        EXPECT_EQ(error.message(), c.message) << Utf8(error.message());
        EXPECT_EQ(error.code(), 12);
    }
}

// Four frames are expected: the refused command once and the text query three times. The time has
// three equal terms, one per query attempt, so the refused command adds nothing; silence costs 500
// ms more per attempt before rounding to a read step.
TEST_F(ExecuteCommandTest, ErrorTextThatNeverComesLeavesTheCodeAfterTwoExchanges) {
    const struct {
        const char* name;
        Reaction textReply;
        uint64_t elapsedMs;
    } cases[] = {
        {"silence", Silence(), 3 * OnReadStep(kStatusFrameSentMs + 500)},
        // Each send waits for its frame to leave the port before the next goes out.
        {"NAK", Nak(), 3 * OnReadStep(kStatusFrameSentMs)},
        {"broken frame", Defective(FaultKind::kBadBcc), 3 * OnReadStep(kStatusFrameSentMs)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.Then(Refuse(9));
        // One reaction for each attempt at the query; with fewer, a later attempt could be
        // answered and the text would appear.
        printer.Then(3, c.textReply);
        const size_t before = printer.received().size();
        const uint64_t start = Now();
        const DriverError error = FailureOf([&] { ExecuteCommand(link, 45, {}); });
        EXPECT_EQ(error.message(), u"Ошибка ЗОРМ 9") << Utf8(error.message());
        EXPECT_EQ(error.code(), 9);
        EXPECT_EQ(printer.received().size() - before, 4u);
        EXPECT_EQ(Now() - start, c.elapsedMs);
    }
}

// If the first command has number n, the text query takes n + 1 and the next command n + 2, so a
// caller cannot assume that its own commands are numbered without gaps.
TEST_F(ExecuteCommandTest, ErrorTextQueryUsesUpTheSequenceNumberBetween) {
    printer.Then(Refuse(3));
    FailureOf([&] { ExecuteCommand(link, 42, "a\t"); });
    ExecuteCommand(link, 42, "b\t");
    ASSERT_EQ(printer.commands(), (std::vector<int32_t>{42, 100, 42}));
    EXPECT_EQ(Frame(1).sequence, Frame(0).sequence + 1);
    EXPECT_EQ(Frame(2).sequence, Frame(0).sequence + 2);
}

// Covers a refusal, a command that is never accepted and a malformed reply, one after another on
// the same link. The last command has nothing queued and must get the printer's ordinary answer,
// which shows that no earlier reaction or half-read reply was left over.
TEST_F(ExecuteCommandTest, LinkStaysUsableAfterEveryKindOfFailure) {
    printer.Then(Refuse(3));
    FailureOf([&] { ExecuteCommand(link, 45, {}); });
    // Three NAKs use up all attempts at one command, so none is left to disturb the next.
    printer.Then(3, Nak());
    FailureOf([&] { ExecuteCommand(link, 45, {}); });
    printer.Then(AnswerWith("0"));
    FailureOf([&] { ExecuteCommand(link, 45, {}); });
    EXPECT_EQ(ExecuteCommand(link, 45, {}).fields, Fields{"0"});
}

}  // namespace
}  // namespace quorin::testing

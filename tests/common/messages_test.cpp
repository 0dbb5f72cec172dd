#include "common/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/driver_error.h"
#include "common/system_failure.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::Utf8;

// The variable part of a message, as the catalogue's templates mark it.
constexpr std::string_view kSlot = "{}";

// A guide that cannot be opened records a test failure and yields an empty string, so the caller
// goes on with no messages. ASSERT_TRUE is not possible here because the function returns a value.
std::string ReadGuide(const std::string& name) {
    // Binary mode keeps the bytes as stored. A carriage return at a line's end does no harm later,
    // because cells are cut at '|' and a line holding only "\r" still ends a table.
    std::ifstream file(std::string(QUORIN_DOCS_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Strips blanks only, not tabs or carriage returns. Text made of nothing but blanks gives an empty
// string, and past that check a last non-blank character must exist.
std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The messages one cell of a guide's "Message" column names. Quoted pieces are the message's own
// text; a word between or after them ("name", "code") stands for a variable part, and " / "
// between two quotes separates two messages. Anything before the first quote is the guide's own
// words.
std::vector<std::string> MessagesOfCell(std::string_view cell) {
    std::vector<std::string> found;
    std::string current;
    size_t position = cell.find('"');
    // Records that a quoted piece was seen since the last separator. Testing `current` for
    // emptiness would not do, since a quoted empty message is still a message.
    bool any = false;
    while (position != std::string_view::npos) {
        const size_t close = cell.find('"', position + 1);
        // An opening quote without a partner ends the scan; the pieces gathered before it are
        // still pushed after the loop.
        if (close == std::string_view::npos) break;
        current += cell.substr(position + 1, close - position - 1);
        any = true;
        const size_t next = cell.find('"', close + 1);
        // What follows the closing quote decides the next step, and after the last quote it runs
        // to the end of the cell. So a word trailing the final quote becomes a slot too, while two
        // quotes with only blanks between them join into one message without a slot.
        const std::string gap = Trimmed(
            cell.substr(close + 1, next == std::string_view::npos ? cell.npos : next - close - 1));
        if (gap == "/") {
            found.push_back(current);
            current.clear();
            any = false;
        } else if (!gap.empty()) {
            current += kSlot;
        }
        position = next;
    }
    if (any) found.push_back(current);
    return found;
}

// Every message listed in the guide's tables whose first column is "Message".
std::vector<std::string> GuideMessages(const std::string& guide) {
    std::vector<std::string> messages;
    std::istringstream lines(guide);
    std::string line;
    bool inMessageTable = false;
    while (std::getline(lines, line)) {
        // The first line that does not start with '|' closes the table, so a later table counts
        // only if it has its own "Message" header.
        if (line.empty() || line.front() != '|') {
            inMessageTable = false;
            continue;
        }
        // The search starts after the leading '|', so only the first column is read. Without a
        // second '|' the count becomes npos - 1, which substr cuts down to the rest of the line.
        const size_t cellEnd = line.find('|', 1);
        const std::string cell = Trimmed(std::string_view(line).substr(1, cellEnd - 1));
        if (cell == "Message") {
            inMessageTable = true;
            continue;
        }
        if (!inMessageTable || cell.starts_with("---")) continue;
        for (std::string& message : MessagesOfCell(cell)) messages.push_back(std::move(message));
    }
    return messages;
}

// Whether `text` is an instance of `pattern`: the pattern's fixed pieces in order, each slot
// standing for at least one character.
bool IsInstance(std::string_view pattern, std::string_view text) {
    // Works by backtracking: the text before the first slot must match, then ever longer stretches
    // are tried for the slot until the remaining pattern fits the remaining text. For "{} ({} {})"
    // and "COM7 (Windows 2)" the first slot grows from "C" to "COM7" before the rest, " ({} {})",
    // can match.
    const size_t slot = pattern.find(kSlot);
    if (slot == std::string_view::npos) return pattern == text;
    if (!text.starts_with(pattern.substr(0, slot))) return false;
    const std::string_view restOfPattern = pattern.substr(slot + kSlot.size());
    // The prefix has matched, so `slot` is also the offset in the text where the slot begins.
    // Starting one past it makes the slot take at least one byte, and running up to text.size()
    // lets a final slot take everything that is left.
    for (size_t taken = slot + 1; taken <= text.size(); ++taken) {
        if (IsInstance(restOfPattern, text.substr(taken))) return true;
    }
    return false;
}

// Converted to UTF-8 so that the texts compare byte for byte with the guides.
std::vector<std::string> CatalogueTexts() {
    std::vector<std::string> texts;
    for (const std::u16string_view text : messages::Catalogue()) texts.push_back(Utf8(text));
    return texts;
}

std::vector<std::string> AllGuideMessages() {
    std::vector<std::string> all = GuideMessages(ReadGuide("messages.md"));
    const std::vector<std::string> documents = GuideMessages(ReadGuide("document-format.md"));
    all.insert(all.end(), documents.begin(), documents.end());
    return all;
}

// A guide entry with a variable part written as a word must be the catalogue's template exactly;
// one written as an example ("COM7 (Windows 2)") must be an instance of a template.
bool Covers(const std::string& guideMessage, const std::string& catalogueText) {
    // Matching as an instance would be too loose here, since a slot can swallow other slots:
    // "Ошибка ЗОРМ {} — {}" is an instance of "Ошибка ЗОРМ {}", with "{} — {}" taken as the one
    // value.
    if (guideMessage.find(kSlot) != std::string::npos) return guideMessage == catalogueText;
    return IsInstance(catalogueText, guideMessage);
}

// Tests the helpers themselves, because the two comparisons below mean something only if cells are
// read and patterns matched correctly.
TEST(MessageCatalogue, GuideReadsMessagesAsTheCatalogueDoes) {
    const std::vector<std::string> cells =
        MessagesOfCell(R"("ЗОРМ не вернул PrintColumns" / "Недопустимое значение PrintColumns")");
    EXPECT_EQ(cells, (std::vector<std::string>{"ЗОРМ не вернул PrintColumns",
                                               "Недопустимое значение PrintColumns"}));
    EXPECT_EQ(MessagesOfCell(R"("Ошибка ЗОРМ " code " — " text)"),
              std::vector<std::string>{"Ошибка ЗОРМ {} — {}"});
    // The raw string needs its own delimiter because the text contains )" which would end a plain
    // R"( literal early.
    EXPECT_EQ(MessagesOfCell(R"x(the same on Linux: "Не удалось открыть /dev/ttyS6 (Linux 2)")x"),
              std::vector<std::string>{"Не удалось открыть /dev/ttyS6 (Linux 2)"});
    EXPECT_TRUE(IsInstance("Не удалось открыть {} ({} {})", "Не удалось открыть COM7 (Windows 2)"));
    EXPECT_FALSE(IsInstance("Не удалось открыть {} ({} {})", "Не удалось открыть COM7"));
    EXPECT_FALSE(IsInstance("Ошибка ЗОРМ {}", "Ошибка ЗОРМ "));
}

TEST(MessageCatalogue, EveryMessageOfTheGuideIsInTheCatalogue) {
    const std::vector<std::string> catalogue = CatalogueTexts();
    const std::vector<std::string> guide = AllGuideMessages();
    // With an empty guide the loop below would check nothing and pass.
    ASSERT_FALSE(guide.empty());
    for (const std::string& message : guide) {
        EXPECT_TRUE(std::any_of(catalogue.begin(), catalogue.end(),
                                [&](const std::string& text) { return Covers(message, text); }))
            << "the guide lists \"" << message << "\", which the driver never says";
    }
}

// The reverse direction needs no check for an empty guide, since every catalogue text would then
// go unmatched and fail. One example entry in the guide is enough to cover a template.
TEST(MessageCatalogue, EveryMessageOfTheCatalogueIsInTheGuide) {
    const std::vector<std::string> guide = AllGuideMessages();
    for (const std::string& text : CatalogueTexts()) {
        EXPECT_TRUE(std::any_of(guide.begin(), guide.end(),
                                [&](const std::string& message) { return Covers(message, text); }))
            << "the guide does not list \"" << text << "\"";
    }
}

TEST(MessageCatalogue, NoMessageIsListedTwice) {
    const std::vector<std::string> catalogue = CatalogueTexts();
    const std::set<std::string> distinct(catalogue.begin(), catalogue.end());
    EXPECT_EQ(distinct.size(), catalogue.size());
}

TEST(MessageWording, VariablePartsStandWhereTheWordsPutThem) {
    const std::string system = Utf8(kSystemName);
    EXPECT_EQ(Utf8(messages::PortOpenFailed(u"COM7", 2)),
              "Не удалось открыть COM7 (" + system + " 2)");
    EXPECT_EQ(Utf8(messages::PortConfigureFailed(u"/dev/ttyUSB0", 22)),
              "Не удалось настроить /dev/ttyUSB0 (" + system + " 22)");
    EXPECT_EQ(Utf8(messages::PortReadFailed(995)), "Ошибка чтения COM-порта (" + system + " 995)");
    EXPECT_EQ(Utf8(messages::NotAcknowledged(u"002=")),
              "ЗОРМ не подтвердил команду 002=. Проверьте ленту перед повторной печатью");
    EXPECT_EQ(Utf8(messages::PrinterRefused(-3, std::nullopt)), "Ошибка ЗОРМ -3");
    EXPECT_EQ(Utf8(messages::PrinterRefused(5, u"Нет бумаги")), "Ошибка ЗОРМ 5 — Нет бумаги");
    EXPECT_EQ(Utf8(messages::PrinterRefused(5, u"")), "Ошибка ЗОРМ 5 — ");
    EXPECT_EQ(Utf8(messages::XmlReadFailed(-1072894385)), "Ошибка чтения XML (-1072894385)");
    EXPECT_EQ(Utf8(messages::InvalidNumber(u"12a")), "Некорректное число: 12a");
    EXPECT_EQ(Utf8(messages::NumberOutOfRange(u"0")), "Число вне диапазона: 0");
    EXPECT_EQ(Utf8(messages::MissingAttribute(u"Text")), "В XML отсутствует атрибут Text");
    EXPECT_EQ(Utf8(messages::BarcodeUnsupported(u"UPC")),
              "ЗОРМ не поддерживает печать штрихкода UPC");
    EXPECT_EQ(Utf8(messages::BarcodeDataInvalid(u"EAN8")), "Недопустимые данные штрихкода EAN8");
}

// Characters are counted, not UTF-16 units: 63 letters and a surrogate pair are 65 units but 64
// characters, so they are quoted whole, and the ellipsis appears only when something follows them.
TEST(MessageWording, AValueTheHostGaveIsQuotedByItsFirst64Characters) {
    const std::u16string sixtyFour(64, u'9');
    const std::u16string smile = u"\U0001F600";
    const struct {
        const char* what;
        std::u16string value;
        std::u16string quoted;
    } cases[] = {
        {"empty", u"", u""},
        {"short", u"12a", u"12a"},
        {"64 characters", sixtyFour, sixtyFour},
        {"65 characters", sixtyFour + u"8", sixtyFour + u"…"},
        {"a hundred thousand", std::u16string(100000, u'9'), sixtyFour + u"…"},
        {"64 characters, one of them a pair", std::u16string(63, u'x') + smile,
         std::u16string(63, u'x') + smile},
        {"a pair that would straddle the cut", std::u16string(63, u'x') + smile + u"y",
         std::u16string(63, u'x') + smile + u"…"},
        {"a pair just after the cut", sixtyFour + smile, sixtyFour + u"…"},
    };
    using Quote = std::u16string (*)(std::u16string_view);
    // Every message that quotes a value is run over all the cases, so none of them can shorten by
    // a rule of its own.
    const struct {
        Quote message;
        std::u16string prefix;
    } quotingMessages[] = {
        {messages::InvalidNumber, u"Некорректное число: "},
        {messages::NumberOutOfRange, u"Число вне диапазона: "},
        {messages::UnknownElement, u"Недопустимый элемент документа: "},
        {messages::BarcodeUnsupported, u"ЗОРМ не поддерживает печать штрихкода "},
        {messages::BarcodeDataInvalid, u"Недопустимые данные штрихкода "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8(messages::QuotedValue(c.value)), Utf8(c.quoted));
        for (const auto& quoting : quotingMessages) {
            EXPECT_EQ(Utf8(quoting.message(c.value)), Utf8(quoting.prefix + c.quoted));
        }
        // What a caller keeps of a value for a later message quotes the same as the whole.
        const std::u16string_view kept = messages::QuotablePart(c.value);
        // The kept part may hold one character more than is quoted, each of at most two units; for
        // a limit of 64 that is 130 units. The extra character is what still shows that the value
        // was longer, so that quoting the kept part adds the ellipsis.
        EXPECT_LE(kept.size(), 2 * (messages::kQuotedCharacters + 1));
        EXPECT_EQ(Utf8(messages::QuotedValue(kept)), Utf8(c.quoted));
    }
}

TEST(MessageWording, ANameThatLooksLikeAPlaceIsQuotedAsItIs) {
    // The name equals the slot mark, so it must be put in as plain text and not be taken for
    // another place to fill.
    EXPECT_EQ(Utf8(messages::UnknownElement(u"{}")), "Недопустимый элемент документа: {}");
    EXPECT_EQ(Utf8(messages::UnknownElement(u"")), "Недопустимый элемент документа: ");
}

TEST(MessageWording, ASystemFailureIsWordedByWhatFailed) {
    const std::string system = Utf8(kSystemName);
    EXPECT_EQ(Utf8(messages::SystemFailureMessage({SystemOperation::OpenPort, u"COM3", 5})),
              "Не удалось открыть COM3 (" + system + " 5)");
    EXPECT_EQ(Utf8(messages::SystemFailureMessage({SystemOperation::SetUpPort, u"COM3", 87})),
              "Не удалось настроить COM3 (" + system + " 87)");
    EXPECT_EQ(Utf8(messages::SystemFailureMessage({SystemOperation::ReadPort, {}, 31})),
              "Ошибка чтения COM-порта (" + system + " 31)");
    EXPECT_EQ(Utf8(messages::SystemFailureMessage(
                  {SystemOperation::ConnectServer, u"[fd00::5]:2217", 111})),
              "Не удалось подключиться к [fd00::5]:2217 (" + system + " 111)");
    EXPECT_EQ(Utf8(messages::SystemFailureMessage(
                  {SystemOperation::ReceiveFromServer, u"10.0.0.7:4001", 104})),
              "Связь с 10.0.0.7:4001 прервана (" + system + " 104)");
    // A send the system refused is the connection's failure, as a refused receive is.
    EXPECT_EQ(
        Utf8(messages::SystemFailureMessage({SystemOperation::SendToServer, u"10.0.0.7:4001", 32})),
        "Связь с 10.0.0.7:4001 прервана (" + system + " 32)");
    // A frame the port did not take whole is told without the code, as it always was.
    EXPECT_EQ(Utf8(messages::SystemFailureMessage({SystemOperation::WritePort, {}, 1460})),
              "Не удалось передать полный кадр на ЗОРМ");
}

TEST(MessageWording, TheFailureKeepsWhatTheSystemSaid) {
    const DriverError error(SystemFailure{SystemOperation::OpenPort, u"COM9", 2});
    EXPECT_EQ(error.message(), messages::PortOpenFailed(u"COM9", 2));
    EXPECT_EQ(error.code(), DriverError::kDriverFault);
    ASSERT_TRUE(error.systemFailure().has_value());
    EXPECT_EQ(error.systemFailure()->operation, SystemOperation::OpenPort);
    EXPECT_EQ(error.systemFailure()->port, u"COM9");
    EXPECT_EQ(error.systemFailure()->code, 2u);
    EXPECT_FALSE(DriverError(messages::kNotConnected).systemFailure().has_value());
}

}  // namespace
}  // namespace quorin

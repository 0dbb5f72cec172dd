/*
 * Answers printer commands without any I/O. Execute picks a handler by command number, the handler
 * splits and checks the TAB-terminated fields, and Success or Failure builds the outcome. Reply
 * data starts with the result code as a field of its own, and both kinds of outcome carry the
 * configured status bytes. A paper event is attached only after all checks have passed, so a
 * refused command leaves nothing on the paper. The constructor fills the table of error texts,
 * Refuse may overwrite entries, and command 100 reads them.
 */
#include "core/virtual_printer.h"

#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "core/code_page.h"

namespace vprinter {
namespace {

constexpr std::string_view kPrintColumnsName = "PrintColumns";
constexpr std::string_view kModelNameSelector = "1";
constexpr unsigned kMaxFeedLines = 255;

// Both length limits are inclusive and count bytes, not characters.
struct BarcodeRule {
    BarcodeType type;
    const char* name;
    std::size_t shortest;
    std::size_t longest;
    enum class Bytes { kDigits, kAscii, kAnyPrintable } bytes;
};

constexpr std::array<BarcodeRule, 6> kBarcodeRules = {{
    {BarcodeType::kEan8, "EAN8", 8, 8, BarcodeRule::Bytes::kDigits},
    {BarcodeType::kEan13, "EAN13", 13, 13, BarcodeRule::Bytes::kDigits},
    {BarcodeType::kCode128, "Code128", 3, 31, BarcodeRule::Bytes::kAscii},
    {BarcodeType::kQr, "QR", 3, 279, BarcodeRule::Bytes::kAnyPrintable},
    {BarcodeType::kItf14, "ITF14", 14, 14, BarcodeRule::Bytes::kDigits},
    {BarcodeType::kPdf417, "PDF417", 3, 400, BarcodeRule::Bytes::kAnyPrintable},
}};

// The enum's numeric value is also the type code in the request. The comparison is by text, so a
// code padded with a leading zero or a space matches nothing. The pointer refers to the static
// table and stays valid.
const BarcodeRule* FindBarcodeRule(std::string_view code) {
    for (const auto& rule : kBarcodeRules) {
        if (code == std::to_string(static_cast<int>(rule.type))) {
            return &rule;
        }
    }
    return nullptr;
}

// An EAN8 value of seven digits fails on length; "1234567A" has the right length but fails on its
// last byte.
bool ValueFitsRule(const BarcodeRule& rule, std::string_view value) {
    if (value.size() < rule.shortest || value.size() > rule.longest) {
        return false;
    }
    for (const char c : value) {
        // Without the cast, bytes above 0x7F could be negative where char is signed, and
        // kAnyPrintable would refuse them as lower than 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (rule.bytes) {
            case BarcodeRule::Bytes::kDigits:
                if (byte < '0' || byte > '9') return false;
                break;
            case BarcodeRule::Bytes::kAscii:
                if (byte < 0x20 || byte > 0x7E) return false;
                break;
            case BarcodeRule::Bytes::kAnyPrintable:
                if (byte < 0x20 || byte == 0x7F) return false;
                break;
        }
    }
    return true;
}

// Request data is a list of parameters, each followed by a TAB; anything else is malformed.
std::optional<std::vector<std::string_view>> SplitFields(std::string_view data) {
    // The views point into the caller's bytes and must not outlive them. "1", TAB gives one field,
    // a lone TAB gives one empty field, and "1" without a TAB gives nothing. Empty data gives an
    // empty list, not a failure, so callers must check the count before they use front().
    std::vector<std::string_view> fields;
    while (!data.empty()) {
        const auto tab = data.find(static_cast<char>(kTab));
        if (tab == std::string_view::npos) {
            return std::nullopt;
        }
        fields.push_back(data.substr(0, tab));
        data.remove_prefix(tab + 1);
    }
    return fields;
}

// Empty text is refused, which lets Feed convert the field without a further check.
bool IsDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The whole text must be one number that fits 32 bits. "-12" is accepted; "+5", "5x", an empty
// text and "2147483648" give nothing.
std::optional<std::int32_t> ParseSignedDecimal(std::string_view text) {
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string Field(std::string_view value) {
    std::string field(value);
    field.push_back(static_cast<char>(kTab));
    return field;
}

std::string Cp1251Literal(std::string_view utf8) { return Utf8ToCp1251(utf8).value_or("?"); }

}  // namespace

const char* BarcodeTypeName(BarcodeType type) {
    for (const auto& rule : kBarcodeRules) {
        if (rule.type == type) {
            return rule.name;
        }
    }
    return "?";
}

// The texts are converted once and kept as code page 1251 bytes, ready to go into a reply. There
// is no entry for kResultOk, so command 100 answers code 0 with the fallback text unless Refuse
// has stored one.
VirtualPrinter::VirtualPrinter(PrinterConfig config) : config_(std::move(config)) {
    error_texts_[kResultUnknownCommand] = Cp1251Literal("Неизвестная команда");
    error_texts_[kResultBadData] = Cp1251Literal("Неверный формат данных команды");
    error_texts_[kResultUnknownParameter] = Cp1251Literal("Неизвестный параметр");
    error_texts_[kResultBadBarcode] = Cp1251Literal("Штрихкод не может быть напечатан");
    error_texts_[kResultLineTooLong] = Cp1251Literal("Строка длиннее ширины печати");
}

CommandOutcome VirtualPrinter::Execute(std::uint16_t command, std::string_view data) const {
    switch (command) {
        case kCommandStatus:
            // The status bytes are not part of the reply data; they travel in the outcome's
            // status, which Success fills in.
            return data.empty() ? Success("") : Failure(kResultBadData);
        case kCommandReadParameter:
            return ReadParameter(data);
        case kCommandModelName:
            return ModelName(data);
        case kCommandErrorText:
            return ErrorText(data);
        case kCommandTextLine:
            return TextLine(data);
        case kCommandBarcode:
            return Barcode(data);
        case kCommandFeed:
            return Feed(data);
        case kCommandCut:
            return Cut(data);
        default:
            return Failure(kResultUnknownCommand);
    }
}

// A given text replaces the stored one for the rest of the printer's life, built-in texts
// included. Without a text the table stays as it is, so one given earlier for the same code still
// holds.
CommandOutcome VirtualPrinter::Refuse(std::int32_t code,
                                      const std::optional<std::string>& text_cp1251) {
    if (text_cp1251) {
        error_texts_[code] = *text_cp1251;
    }
    return Failure(code);
}

// Expects fields that already end in a TAB each. For 48 columns the reply data becomes "0", TAB,
// "48", TAB.
CommandOutcome VirtualPrinter::Success(std::string fields) const {
    CommandOutcome outcome;
    outcome.result = kResultOk;
    outcome.reply_data = Field("0") + fields;
    outcome.status = config_.status;
    return outcome;
}

CommandOutcome VirtualPrinter::Failure(std::int32_t code) const {
    CommandOutcome outcome;
    outcome.result = code;
    outcome.reply_data = Field(std::to_string(code));
    outcome.status = config_.status;
    return outcome;
}

CommandOutcome VirtualPrinter::ReadParameter(std::string_view data) const {
    const auto fields = SplitFields(data);
    if (!fields || fields->empty()) {
        return Failure(kResultBadData);
    }
    // Only the first field decides; further fields are accepted and ignored.
    if (fields->front() != kPrintColumnsName) {
        return Failure(kResultUnknownParameter);
    }
    return Success(Field(std::to_string(config_.columns)));
}

CommandOutcome VirtualPrinter::ModelName(std::string_view data) const {
    const auto fields = SplitFields(data);
    if (!fields || fields->size() != 1 || fields->front() != kModelNameSelector) {
        return Failure(kResultBadData);
    }
    return Success(Field(config_.model));
}

CommandOutcome VirtualPrinter::ErrorText(std::string_view data) const {
    const auto fields = SplitFields(data);
    if (!fields || fields->size() != 1) {
        return Failure(kResultBadData);
    }
    const auto code = ParseSignedDecimal(fields->front());
    if (!code) {
        return Failure(kResultBadData);
    }
    // A code without a text is still a successful query and gets a general description. A refusal
    // here would be mistaken for an error of command 100 itself.
    const auto known = error_texts_.find(*code);
    const std::string text =
        known != error_texts_.end() ? known->second : Cp1251Literal("Нет описания ошибки");
    // The code is echoed from the parsed number, not from the request, so "007" comes back as "7".
    return Success(Field(std::to_string(*code)) + Field(text));
}

// The format is checked before the width, so a line that is both malformed and too long is
// reported as kResultBadData.
CommandOutcome VirtualPrinter::TextLine(std::string_view data) const {
    // The line, then five numeric print attributes.
    constexpr std::size_t kTextLineFields = 6;
    const auto fields = SplitFields(data);
    if (!fields || fields->size() != kTextLineFields) {
        return Failure(kResultBadData);
    }
    const std::string_view text = fields->front();
    if (text.empty()) {
        return Failure(kResultBadData);
    }
    // Bytes from 0x80 up pass, as code page 1251 keeps its Cyrillic letters there.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return Failure(kResultBadData);
        }
    }
    // The attributes need only be digits; their values do not reach the paper event.
    for (std::size_t i = 1; i < fields->size(); ++i) {
        if (!IsDigits((*fields)[i])) {
            return Failure(kResultBadData);
        }
    }
    // One byte takes one column. With 48 columns a line of 48 bytes fits and one of 49 is refused;
    // with 0 columns every line is refused.
    if (text.size() > config_.columns) {
        return Failure(kResultLineTooLong);
    }
    auto outcome = Success("");
    outcome.paper = PaperEvent{PaperEvent::Kind::kTextLine, std::string(text), {}, 0};
    return outcome;
}

CommandOutcome VirtualPrinter::Barcode(std::string_view data) const {
    const auto fields = SplitFields(data);
    if (!fields || fields->size() != 2) {
        return Failure(kResultBadData);
    }
    const BarcodeRule* rule = FindBarcodeRule((*fields)[0]);
    // An unknown type and an unsuitable value share one result code, while a wrong number of
    // fields is bad data.
    if (rule == nullptr || !ValueFitsRule(*rule, (*fields)[1])) {
        return Failure(kResultBadBarcode);
    }
    auto outcome = Success("");
    outcome.paper =
        PaperEvent{PaperEvent::Kind::kBarcode, std::string((*fields)[1]), rule->type, 0};
    return outcome;
}

CommandOutcome VirtualPrinter::Feed(std::string_view data) const {
    const auto fields = SplitFields(data);
    // The limit of three digits keeps the conversion below from overflowing. "255" is accepted,
    // "256" falls to the range check, and "0255" is refused here although its value would fit.
    if (!fields || fields->size() != 1 || !IsDigits(fields->front()) ||
        fields->front().size() > 3) {
        return Failure(kResultBadData);
    }
    const auto lines = static_cast<unsigned>(std::stoul(std::string(fields->front())));
    if (lines > kMaxFeedLines) {
        return Failure(kResultBadData);
    }
    auto outcome = Success("");
    outcome.paper = PaperEvent{PaperEvent::Kind::kFeed, {}, {}, lines};
    return outcome;
}

CommandOutcome VirtualPrinter::Cut(std::string_view data) const {
    if (!data.empty()) {
        return Failure(kResultBadData);
    }
    auto outcome = Success("");
    outcome.paper = PaperEvent{PaperEvent::Kind::kCut, {}, {}, 0};
    return outcome;
}

}  // namespace vprinter

#include "settings/setting_validation.h"

#include <optional>
#include <utility>

#include "common/ascii_text.h"
#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "platform/serial_port.h"

namespace quorin {

namespace {

// Six digits keep every accepted text below one million, so the value never overflows.
constexpr size_t kMaximumDigits = 6;

constexpr uint32_t kMinimumBaudRate = 1200;
constexpr uint32_t kMaximumBaudRate = 115200;
constexpr uint32_t kMaximumFeedLines = 99;
constexpr uint32_t kMaximumLineLength = 200;
constexpr uint32_t kMinimumPortNumber = 1;
constexpr uint32_t kMaximumPortNumber = 65535;

constexpr std::u16string_view kComPortName = u"ComPort";
constexpr std::u16string_view kBaudRateName = u"BaudRate";
constexpr std::u16string_view kFeedLinesName = u"FeedLines";
constexpr std::u16string_view kLineLengthName = u"LineLength";
constexpr std::u16string_view kCutPaperName = u"CutPaper";

constexpr std::u16string_view kPortPrefix = u"COM";

[[noreturn]] void RejectQuoted(std::u16string_view prefix, std::u16string_view text) {
    std::u16string message(prefix);
    message.append(text);
    throw DriverError(std::move(message));
}

bool ParseCutPaper(std::u16string_view text) {
    if (text == u"true" || text == u"1") return true;
    if (text == u"false" || text == u"0") return false;
    throw DriverError(u"Параметр CutPaper должен иметь логическое значение");
}

std::u16string ParseComPort(std::u16string_view text) {
    // A device path is a file name: kept exactly as given, letter case included.
    if (platform::IsDevicePortName(text)) return std::u16string(text);
    // Only ASCII letters are folded, so a port name spelt with look-alike letters of another
    // script is refused rather than matched.
    const std::u16string upper = AsciiUppercase(text);
    const std::u16string_view view(upper);
    if (view.size() < kPortPrefix.size() + 1 || view.substr(0, kPortPrefix.size()) != kPortPrefix) {
        throw DriverError(u"Укажите COM-порт в формате COM7");
    }
    const uint32_t number =
        ParseSettingNumber(view.substr(kPortPrefix.size()), kMinimumPortNumber, kMaximumPortNumber);
    std::u16string canonical(kPortPrefix);
    canonical.append(FormatUnsignedDecimal(number));
    return canonical;
}

}  // namespace

uint32_t ParseSettingNumber(std::u16string_view text, uint32_t minimum, uint32_t maximum) {
    if (text.empty() || text.size() > kMaximumDigits) RejectQuoted(u"Некорректное число: ", text);
    const std::optional<uint32_t> parsed = ParseDecimalDigits(text);
    if (!parsed) RejectQuoted(u"Некорректное число: ", text);
    const uint32_t value = *parsed;
    if (value < minimum || value > maximum) RejectQuoted(u"Число вне диапазона: ", text);
    return value;
}

bool IsSettingName(std::u16string_view name) {
    return name == kComPortName || name == kBaudRateName || name == kFeedLinesName ||
           name == kLineLengthName || name == kCutPaperName;
}

void ApplySetting(DriverSettings& settings, std::u16string_view name, std::u16string_view value) {
    // Each field is assigned only after its value has passed every test.
    if (name == kBaudRateName) {
        settings.BaudRate = ParseSettingNumber(value, kMinimumBaudRate, kMaximumBaudRate);
    } else if (name == kFeedLinesName) {
        settings.FeedLines = ParseSettingNumber(value, 0, kMaximumFeedLines);
    } else if (name == kLineLengthName) {
        settings.LineLength = value.empty() ? 0 : ParseSettingNumber(value, 0, kMaximumLineLength);
    } else if (name == kCutPaperName) {
        settings.CutPaper = ParseCutPaper(value);
    } else if (name == kComPortName) {
        settings.ComPort = ParseComPort(value);
    }
}

}  // namespace quorin

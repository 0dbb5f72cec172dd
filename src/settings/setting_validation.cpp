#include "settings/setting_validation.h"

#include <optional>
#include <variant>

#include "common/ascii_text.h"
#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "line/server_address.h"
#include "platform/serial_device.h"
#include "settings/setting_table.h"

namespace quorin {

namespace {

// Six digits keep every accepted text below one million, so the value never overflows.
constexpr size_t kMaximumDigits = 6;

constexpr std::u16string_view kPortPrefix = u"COM";

bool ParseBoolean(std::u16string_view text) {
    if (text == u"true" || text == u"1") return true;
    if (text == u"false" || text == u"0") return false;
    throw DriverError(messages::kCutPaperNotBoolean);
}

std::u16string ParseComPort(std::u16string_view text, const SettingRow& row) {
    // A device path is a file name: kept exactly as given, letter case included.
    if (platform::IsDevicePortName(text)) return std::u16string(text);
    // A serial server on the network: the scheme is stored in small letters.
    if (const auto server = line::ParseServerAddress(text)) {
        return line::ServerPortName(*server);
    }
    // Only ASCII letters are folded, so a port name spelt with look-alike letters of another
    // script is refused rather than matched.
    if (text.size() < kPortPrefix.size() + 1 ||
        !EqualsIgnoringAsciiCase(text.substr(0, kPortPrefix.size()), kPortPrefix)) {
        throw DriverError(messages::kComPortFormat);
    }
    // The number's messages quote it upper-cased; a text too long to be a number is refused by
    // its length, so no more of it is folded than they quote.
    const std::u16string digits =
        AsciiUppercase(messages::QuotablePart(text.substr(kPortPrefix.size())));
    const uint32_t number = ParseSettingNumber(digits, row.minimum, row.maximum);
    std::u16string canonical(kPortPrefix);
    canonical.append(FormatUnsignedDecimal(number));
    return canonical;
}

// Parses the value by the kind of field it goes to and assigns it only once it has passed.
struct AssignSetting {
    DriverSettings& settings;
    const SettingRow& row;
    std::u16string_view value;

    // The one text setting is the port.
    void operator()(std::u16string DriverSettings::*field) const {
        settings.*field = ParseComPort(value, row);
    }
    void operator()(uint32_t DriverSettings::*field) const {
        settings.*field = row.emptyIsZero && value.empty()
                              ? 0
                              : ParseSettingNumber(value, row.minimum, row.maximum);
    }
    void operator()(bool DriverSettings::*field) const { settings.*field = ParseBoolean(value); }
};

}  // namespace

uint32_t ParseSettingNumber(std::u16string_view text, uint32_t minimum, uint32_t maximum) {
    if (text.empty() || text.size() > kMaximumDigits) {
        throw DriverError(messages::InvalidNumber(text));
    }
    const std::optional<uint32_t> parsed = ParseDecimalDigits(text);
    if (!parsed) throw DriverError(messages::InvalidNumber(text));
    const uint32_t value = *parsed;
    if (value < minimum || value > maximum) throw DriverError(messages::NumberOutOfRange(text));
    return value;
}

bool IsSettingName(std::u16string_view name) { return FindSetting(name) != nullptr; }

void ApplySetting(DriverSettings& settings, std::u16string_view name, std::u16string_view value) {
    const SettingRow* row = FindSetting(name);
    if (row == nullptr) return;
    std::visit(AssignSetting{settings, *row, value}, row->field);
}

}  // namespace quorin

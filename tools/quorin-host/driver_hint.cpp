/*
 * Makes advice in plain words from the bare text of a driver message. DriverHint first tries the
 * message as a command left without an answer, and only then looks for a system code in closing
 * parentheses. SettingHint works from the driver's table of settings instead. Text that fits no
 * known form gives an empty hint, not an error.
 */
#include "driver_hint.h"

#include "common/decimal_text.h"
#include "common/messages.h"
#include "common/system_failure.h"
#include "common/unicode_text.h"
#include "link/frame_format.h"
#include "printer_command_name.h"
#include "settings/setting_table.h"
#include "system_code_words.h"

namespace quorin::hostcli {

namespace {

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8ForDisplay(text); }

// The setting's value as the run gives it, else the driver's default.
std::string SettingOfRun(const HostRequest& request, std::u16string_view name) {
    // If the run holds two settings of that name, the first one decides.
    for (const SettingArgument& setting : request.settings) {
        if (setting.name == name) return setting.value;
    }
    const SettingRow* row = FindSetting(name);
    return row != nullptr ? Utf8(row->defaultText) : std::string();
}

// The command of a NotAcknowledged message, in its wire form; nothing for another message.
std::optional<std::u16string_view> UnacknowledgedCommand(std::u16string_view message) {
    const std::u16string_view pattern = messages::kNotAcknowledgedTemplate;
    const std::u16string_view lead = pattern.substr(0, pattern.find(u"{}"));
    // The size test makes sure that a full command can be cut out behind the lead.
    if (!message.starts_with(lead) || message.size() < lead.size() + frame::kNumberBytes) {
        return std::nullopt;
    }
    const std::u16string_view command = message.substr(lead.size(), frame::kNumberBytes);
    // Another text could begin with the same lead, so the message is built anew around the command
    // cut out of it and must come out equal, ending included.
    if (messages::NotAcknowledged(command) != message) return std::nullopt;
    return command;
}

}  // namespace

RunLine LineOfRun(const HostRequest& request) {
    return {SettingOfRun(request, u"ComPort"), SettingOfRun(request, u"BaudRate")};
}

std::optional<uint16_t> WireCommand(std::u16string_view wireForm) {
    if (wireForm.size() != frame::kNumberBytes) return std::nullopt;
    std::string bytes;
    for (char16_t unit : wireForm) {
        // The cast below keeps only the low byte: without this test U+0130 would turn into '0'
        // (0x30) and pass for a digit.
        if (unit > 0x7F) return std::nullopt;
        bytes += static_cast<char>(unit);
    }
    return frame::ReadNumber(bytes);
}

std::string DriverHint(std::string_view step, std::u16string_view message, const RunLine& line,
                       const Words& words) {
    if (const auto command = UnacknowledgedCommand(message)) {
        const std::optional<uint16_t> number = WireCommand(*command);
        // A message about an unanswered command ends here either way; it is not searched for a
        // system code.
        if (!number) return {};
        return Fill(step == "DeviceTest" ? words.hintSilentPrinterInTest : words.hintSilentPrinter,
                    {line.port, line.baud, Utf8(*command), std::to_string(*number),
                     PrinterCommandName(*number, words)});
    }
    // The catalogue ends every refusal by the system with "(SYSTEM CODE)".
    const std::u16string_view lead = u" (";
    const size_t opening = message.rfind(lead);
    if (opening == message.npos || !message.ends_with(u')')) return {};
    // Cuts off the " (" and the closing parenthesis. The message ends in ')', so the " (" found
    // lies wholly before it and the length cannot drop below zero.
    const std::u16string_view inside =
        message.substr(opening + lead.size(), message.size() - opening - lead.size() - 1);
    const size_t blank = inside.find(u' ');
    // Codes are numbered by each system for itself, so one under another system's name gets no
    // hint.
    if (blank == inside.npos || inside.substr(0, blank) != kSystemName) return {};
    const std::optional<uint32_t> code = ParseDecimalDigits(inside.substr(blank + 1));
    if (!code) return {};
    // The result points to a member of Words, which picks the phrase in the language of `words`;
    // it is null for a code that has no phrase.
    const auto phrase = PortCodeWord(kSystemName, *code);
    if (phrase == nullptr) return {};
    return Fill(words.hintSystemCode, {Utf8(inside), words.*phrase});
}

std::string SettingHint(std::u16string_view settingName, const Words& words) {
    const SettingRow* row = FindSetting(settingName);
    if (row == nullptr) return {};
    const std::string name = Utf8(row->name);
    const std::string minimum = std::to_string(row->minimum);
    const std::string maximum = std::to_string(row->maximum);
    // Stands before the switch so that the port gets its own wording whatever type its row has.
    if (row->name == u"ComPort") return Fill(words.hintComPort, {name, minimum, maximum});
    switch (row->type) {
        case SettingType::Boolean:
            return Fill(words.hintBooleanSetting, {name});
        case SettingType::Number:
            return Fill(row->emptyIsZero ? words.hintNumberSettingOrEmpty : words.hintNumberSetting,
                        {name, minimum, maximum});
        // Other text settings have no range or fixed forms to tell, so the hint stays empty.
        case SettingType::String:
            break;
    }
    return {};
}

}  // namespace quorin::hostcli

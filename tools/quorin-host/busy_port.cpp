#include "busy_port.h"

#include <algorithm>

#include "common/decimal_text.h"
#include "common/messages.h"
#include "common/unicode_text.h"

namespace quorin::hostcli {

namespace {

constexpr char16_t kShownForUnprintable = u'?';

// C0 controls, DEL and C1 controls: a terminal may act on any of them.
bool IsControl(char16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

std::string PrintableName(std::string_view bytes) {
    std::u16string text;
    while (!bytes.empty()) {
        size_t bad = 0;
        const std::optional<std::u16string> whole = Utf8ToUtf16(bytes, &bad);
        if (whole) {
            text += *whole;
            break;
        }
        text += Utf8ToUtf16(bytes.substr(0, bad)).value_or(u"");
        text += kShownForUnprintable;
        bytes.remove_prefix(std::min(bad + 1, bytes.size()));
    }
    for (char16_t& unit : text) {
        if (IsControl(unit)) unit = kShownForUnprintable;
    }
    return Utf16ToUtf8ForDisplay(text);
}

}  // namespace

std::string NameHolders(const std::vector<PortHolder>& holders, const Words& words) {
    std::string names;
    for (const PortHolder& holder : holders) {
        if (!names.empty()) names += ", ";
        names += Fill(words.holder, {PrintableName(holder.program), std::to_string(holder.pid)});
    }
    return names;
}

std::optional<SystemFailure> PortOpenRefusal(std::u16string_view message) {
    // The port runs from the end of the text before the catalogue's first mark to the last " (",
    // the code from there to the closing parenthesis; the catalogue's own text for that port and
    // code must then be the message, whole.
    const std::u16string_view pattern = messages::kPortOpenFailedTemplate;
    const std::u16string_view lead = pattern.substr(0, pattern.find(u"{}"));
    const size_t opening = message.rfind(u" (");
    if (!message.starts_with(lead) || !message.ends_with(u')') || opening == message.npos ||
        opening < lead.size()) {
        return std::nullopt;
    }
    const std::u16string_view port = message.substr(lead.size(), opening - lead.size());
    const std::u16string_view tail = message.substr(0, message.size() - 1);
    const size_t digits = tail.find_last_not_of(u"0123456789") + 1;
    const std::optional<uint32_t> code = ParseDecimalDigits(tail.substr(digits));
    if (!code || messages::PortOpenFailed(port, *code) != message) return std::nullopt;
    return SystemFailure{SystemOperation::OpenPort, std::u16string(port), *code};
}

}  // namespace quorin::hostcli

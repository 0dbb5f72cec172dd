#include "settings/settings_schema.h"

#include <string_view>

#include "settings/setting_table.h"

namespace quorin {

namespace {

constexpr std::u16string_view kAutomaticWidthValue = u"0";
constexpr std::u16string_view kAutomaticWidthRussian = u"Авто (по принтеру)";
constexpr std::u16string_view kAutomaticWidthEnglish = u"Automatic (from printer)";

// Print widths in characters offered by the settings form; any width the validation accepts may
// still be set.
constexpr std::u16string_view kOfferedWidths[] = {u"24", u"32", u"36", u"40",
                                                  u"42", u"48", u"56", u"64"};

// None of the texts contains a character that XML would need escaped, so none is escaped.
void AppendAttribute(std::u16string& out, std::u16string_view name, std::u16string_view value) {
    out += u' ';
    out += name;
    out += u"=\"";
    out += value;
    out += u'"';
}

void AppendParameterTag(std::u16string& out, const SettingRow& setting, bool russian) {
    out += u"<Parameter";
    AppendAttribute(out, u"Name", setting.name);
    AppendAttribute(out, u"TypeValue", SettingTypeName(setting.type));
    AppendAttribute(out, u"DefaultValue", setting.defaultText);
    AppendAttribute(out, u"Caption", russian ? setting.russianCaption : setting.englishCaption);
}

void AppendItem(std::u16string& out, std::u16string_view value, std::u16string_view text) {
    out += u"<Item";
    AppendAttribute(out, u"Value", value);
    out += u'>';
    out += text;
    out += u"</Item>";
}

}  // namespace

std::u16string BuildSettingsSchema(bool russian) {
    std::u16string out;
    out += u"<Settings><Page";
    AppendAttribute(out, u"Caption", u"Quorin");
    out += u"><Group";
    AppendAttribute(out, u"Caption", u"COM");
    out += u'>';

    // A parameter is an empty element unless it carries the offered widths.
    for (const SettingRow& setting : SettingTable()) {
        AppendParameterTag(out, setting, russian);
        if (!setting.offersWidths) {
            out += u"/>";
            continue;
        }
        out += u"><ChoiceList>";
        AppendItem(out, kAutomaticWidthValue,
                   russian ? kAutomaticWidthRussian : kAutomaticWidthEnglish);
        for (const std::u16string_view width : kOfferedWidths) AppendItem(out, width, width);
        out += u"</ChoiceList></Parameter>";
    }
    out += u"</Group></Page></Settings>";
    return out;
}

}  // namespace quorin

#include "settings/settings_schema.h"

#include <iterator>
#include <string_view>

namespace quorin {

namespace {

struct SchemaParameter {
    std::u16string_view name;
    std::u16string_view type;
    std::u16string_view defaultValue;
    std::u16string_view russianCaption;
    std::u16string_view englishCaption;
};

// The defaults announced to the host are fixed texts equal to the record's defaults; they do not
// follow later changes of the settings.
constexpr SchemaParameter kParameters[] = {
    {u"ComPort", u"String", u"COM7", u"COM", u"COM"},
    {u"BaudRate", u"Number", u"115200", u"Скорость порта", u"Baud rate"},
    {u"FeedLines", u"Number", u"7", u"Протяжка в строках", u"Feed lines"},
    {u"CutPaper", u"Boolean", u"false", u"Использовать автоотрезчик", u"Enable paper cutter"},
    {u"LineLength", u"Number", u"0", u"Ширина печати (символов)", u"Print width (characters)"},
};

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

void AppendParameterTag(std::u16string& out, const SchemaParameter& parameter, bool russian) {
    out += u"<Parameter";
    AppendAttribute(out, u"Name", parameter.name);
    AppendAttribute(out, u"TypeValue", parameter.type);
    AppendAttribute(out, u"DefaultValue", parameter.defaultValue);
    AppendAttribute(out, u"Caption", russian ? parameter.russianCaption : parameter.englishCaption);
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

    // Every parameter but the last is an empty element; the last carries the offered widths.
    const size_t last = std::size(kParameters) - 1;
    for (size_t index = 0; index < last; ++index) {
        AppendParameterTag(out, kParameters[index], russian);
        out += u"/>";
    }
    AppendParameterTag(out, kParameters[last], russian);
    out += u"><ChoiceList>";
    AppendItem(out, kAutomaticWidthValue,
               russian ? kAutomaticWidthRussian : kAutomaticWidthEnglish);
    for (const std::u16string_view width : kOfferedWidths) AppendItem(out, width, width);
    out += u"</ChoiceList></Parameter></Group></Page></Settings>";
    return out;
}

}  // namespace quorin

/*
 * Keeps the constant table of settings and hands it out whole, by name or with a type's text. The
 * rows have static storage, so the span and the row pointers given out stay valid for the whole
 * run.
 */
#include "settings/setting_table.h"

namespace quorin {

namespace {

// clang-format off
constexpr SettingRow kSettings[] = {
    {u"ComPort", SettingType::String, u"COM7", 1, 65535,
     u"COM", u"COM", &DriverSettings::ComPort, false, false},
    {u"BaudRate", SettingType::Number, u"115200", 1200, 115200,
     u"Скорость порта", u"Baud rate", &DriverSettings::BaudRate, false, false},
    {u"FeedLines", SettingType::Number, u"7", 0, 99,
     u"Протяжка в строках", u"Feed lines", &DriverSettings::FeedLines, false, false},
    {u"CutPaper", SettingType::Boolean, u"false", 0, 1,
     u"Использовать автоотрезчик", u"Enable paper cutter", &DriverSettings::CutPaper, false, false},
    {u"LineLength", SettingType::Number, u"0", 0, 200,
     u"Ширина печати (символов)", u"Print width (characters)", &DriverSettings::LineLength,
     true, true},
};
// clang-format on

}  // namespace

std::span<const SettingRow> SettingTable() { return kSettings; }

const SettingRow* FindSetting(std::u16string_view name) {
    for (const SettingRow& row : kSettings) {
        // Letter case counts: "comport" matches no row and falls through to null.
        if (row.name == name) return &row;
    }
    return nullptr;
}

std::u16string_view SettingTypeName(SettingType type) {
    switch (type) {
        case SettingType::String:
            return u"String";
        case SettingType::Number:
            return u"Number";
        case SettingType::Boolean:
            break;
    }
    // Boolean breaks out of the switch to reach this return, so the function ends in a return
    // whatever value it is given.
    return u"Boolean";
}

}  // namespace quorin

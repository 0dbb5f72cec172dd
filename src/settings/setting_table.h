#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "settings/driver_settings.h"

namespace quorin {

enum class SettingType { String, Number, Boolean };

// Where a setting is kept in the record.
using SettingField = std::variant<std::u16string DriverSettings::*, uint32_t DriverSettings::*,
                                  bool DriverSettings::*>;

// One setting of the driver: the validation, the record's defaults, the settings description
// the host gets and the guide's settings tables all read it from here.
struct SettingRow {
    std::u16string_view name;
    SettingType type;
    // The default as the host is told it; the record starts with this text applied.
    std::u16string_view defaultText;
    // The accepted numbers: the value of a Number, the port number of a COM name.
    uint32_t minimum;
    uint32_t maximum;
    std::u16string_view russianCaption;
    std::u16string_view englishCaption;
    SettingField field;
    // An empty value stands for 0 (LineLength: the printer's own width).
    bool emptyIsZero;
    // The settings form offers the common print widths for it.
    bool offersWidths;
};

// The five settings in the order the settings form shows them.
std::span<const SettingRow> SettingTable();

// The row of the setting named exactly `name`, or null.
const SettingRow* FindSetting(std::u16string_view name);

// The type as the settings description names it: "String", "Number", "Boolean".
std::u16string_view SettingTypeName(SettingType type);

}  // namespace quorin

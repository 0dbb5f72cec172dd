#pragma once

#include <cstdint>
#include <string>

namespace quorin {

// The five settings of the driver (settings/setting_table.h describes them). Every field always
// holds an accepted value; the record is copied by value into each connection when it is opened.
struct DriverSettings {
    // Every field at the default the setting table announces.
    DriverSettings();

    std::u16string ComPort;
    uint32_t BaudRate = 0;
    bool CutPaper = false;
    uint32_t FeedLines = 0;
    uint32_t LineLength = 0;  // 0: the printer's own width
};

// The cutter needs enough paper fed past the print head; refused before a port is touched.
void CheckCutterFeed(const DriverSettings& settings);

}  // namespace quorin

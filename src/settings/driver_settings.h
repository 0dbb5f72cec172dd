#pragma once

#include <cstdint>
#include <string>

namespace quorin {

// The five settings of the driver. Every field always holds an accepted value; the record is
// copied by value into each connection when it is opened.
struct DriverSettings {
    std::u16string ComPort = u"COM7";
    uint32_t BaudRate = 115200;
    bool CutPaper = false;
    uint32_t FeedLines = 7;
    uint32_t LineLength = 0;  // 0: the printer's own width
};

// The cutter needs enough paper fed past the print head; refused before a port is touched.
void CheckCutterFeed(const DriverSettings& settings);

}  // namespace quorin

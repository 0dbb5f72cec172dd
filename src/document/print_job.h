#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorin {

constexpr int32_t kTextLineCommand = 42;
constexpr int32_t kBarcodeCommand = 84;

// One printer command of a print job: its code and its data exactly as it goes into the frame.
struct PrintCommand {
    int32_t command = 0;
    std::string data;

    bool operator==(const PrintCommand&) const = default;
};

using PrintJob = std::vector<PrintCommand>;

}  // namespace quorin

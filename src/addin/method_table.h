#pragma once

#include <cstdint>
#include <string_view>

#include "addin/method_call.h"

namespace quorin {

struct MethodRow {
    std::u16string_view englishName;
    std::u16string_view russianName;
    long parameterCount;
    DriverMethod run;  // null for the two methods the dispatcher answers itself
    // One letter per argument: 'i' read by the method, 'o' written by it, 'd' the document (read,
    // and kept out of the journal but for its length and digest).
    std::string_view argumentRoles;
};

constexpr long kMethodCount = 13;
constexpr long kGetVersionMethod = 0;
constexpr long kGetLastErrorMethod = 2;
constexpr long kOpenMethod = 5;
constexpr long kDeviceTestMethod = 7;

// The row of an index, or null when the index is out of range (negative indices included).
const MethodRow* FindMethodRow(long index);

// Index of the first row whose English or Russian name matches, case ignored; -1 if none.
long FindMethodIndex(std::u16string_view name);

}  // namespace quorin

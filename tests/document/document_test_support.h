#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "common/driver_error.h"
#include "document/print_job.h"

namespace quorin {

// Readable failure output for commands: the code and the data with control bytes escaped.
void PrintTo(const PrintCommandView& command, std::ostream* out);
void PrintTo(const PrintCommand& command, std::ostream* out);

namespace testing {

// The message of the DriverError that `action` raises; a test failure when it raises none.
template <typename Action>
std::u16string FailureOf(Action&& action) {
    try {
        action();
    } catch (const DriverError& error) {
        EXPECT_EQ(error.code(), DriverError::kDriverFault);
        return error.message();
    }
    ADD_FAILURE() << "no DriverError was raised";
    return u"(no failure)";
}

// A whole document with `positions` as the content of its Positions element.
std::u16string PositionsDocument(std::u16string_view positions);

// Compiles a document held in a string.
PrintJob Compile(std::u16string_view document, uint32_t lineWidth = 48);

// The text-line command that prints `piece` (code page 1251 bytes).
PrintCommand TextLine(std::string_view piece);

// The barcode command for a printer type code and value bytes.
PrintCommand BarcodeCommand(char printerCode, std::string_view value);

// UTF-8 (source literals, files) to UTF-16.
std::u16string Utf16(std::string_view utf8);

}  // namespace testing
}  // namespace quorin

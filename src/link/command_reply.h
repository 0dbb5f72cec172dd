#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/printer_link.h"

namespace quorin {

// A reply split into its TAB-terminated fields; field 0 is the printer's result code.
struct CommandReply {
    std::vector<std::string> fields;
    std::string status;  // eight bytes
};

CommandReply SplitReply(const ReplyFrame& frame);

// Optional "-" and decimal digits within the signed 32-bit range.
int32_t ParseReplyInteger(std::string_view field);

// Runs one printer command; a non-zero result code raises DriverError carrying that code and the
// printer's own error text when it can be read.
CommandReply ExecuteCommand(PrinterLink& link, int32_t command, std::string_view data);

}  // namespace quorin

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "document/print_job.h"
#include "link/printer_connection.h"

namespace quorin {

// A status bit that forbids printing, and what the user is told about it.
struct StatusBlock {
    size_t byte;
    uint8_t mask;
    std::u16string_view message;
};

// The bits of the status reply that stop a job, in the order they are checked.
std::span<const StatusBlock> PrinterStatusBlocks();

// Raises the message of the first blocking bit set in the eight status bytes.
void CheckPrinterStatus(std::string_view status);

// Checks the printer's status, sends the job's commands in order, then feeds and cuts as the
// connection's settings say. A failure stops everything after it.
void RunPrintJob(PrinterConnection& connection, const PrintJob& job);

}  // namespace quorin

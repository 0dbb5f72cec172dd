#pragma once

#include "document/print_job.h"
#include "link/printer_connection.h"

namespace quorin {

// Checks the printer's status, sends the job's commands in order, then feeds and cuts as the
// connection's settings say. A failure stops everything after it.
void RunPrintJob(PrinterConnection& connection, const PrintJob& job);

}  // namespace quorin

#pragma once

#include "document/document_reader.h"
#include "document/print_job.h"

namespace quorin {

// Appends the barcode command for the Barcode element the reader stands on. On failure the job
// keeps only the commands it held before.
void CompileBarcode(DocumentReader& reader, PrintJob& job);

}  // namespace quorin

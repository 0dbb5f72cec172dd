#pragma once

#include "document/document_reader.h"
#include "document/print_job.h"

namespace quorin {

// The barcode command for the Barcode element the reader stands on.
PrintCommand CompileBarcode(DocumentReader& reader);

}  // namespace quorin

#include <string>

#include "addin/device_table.h"
#include "addin/driver_methods.h"
#include "addin/variant_values.h"
#include "document/document_compiler.h"
#include "link/print_job_runner.h"

namespace quorin {

// The id is checked before the document is read, and the whole document is compiled before a
// byte is sent, so a bad document prints nothing. A dead line is made again before that, so the
// document is laid out at the width the printer has now. The connection stays open either way.
void PrintTextDocumentMethod(MethodCall& call) {
    PrinterConnection& connection = call.devices.Find(GetVariantString(call.arg(0)));
    const std::u16string_view document = GetVariantString(call.arg(1));
    connection.RemakeLineIfBroken();
    const PrintJob job = CompileDocument(document, connection.effectiveWidth());
    RunPrintJob(connection, job);
}

}  // namespace quorin

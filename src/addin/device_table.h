#pragma once

#include <map>
#include <memory>
#include <string>

#include "link/printer_connection.h"

namespace quorin {

// Open printers by device id ("Quorin-1"), ordered ordinally, looked up exactly.
using DeviceTable = std::map<std::u16string, std::unique_ptr<PrinterConnection>>;

}  // namespace quorin

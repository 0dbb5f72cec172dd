#pragma once

#include <map>
#include <memory>
#include <string>

#include "addin/host_abi.h"
#include "link/printer_connection.h"

namespace quorin {

// Open printers by device id ("Quorin-1"), ordered ordinally, looked up exactly.
using DeviceTable = std::map<std::u16string, std::unique_ptr<PrinterConnection>>;

// The open printer whose id the host passed in `deviceId`; raises messages::kNotConnected when no
// printer is open under it.
PrinterConnection& FindConnection(DeviceTable& devices, const tVariant& deviceId);

}  // namespace quorin

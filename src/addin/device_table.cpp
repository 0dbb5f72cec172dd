#include "addin/device_table.h"

#include "addin/variant_values.h"
#include "common/driver_error.h"

namespace quorin {

PrinterConnection& FindConnection(DeviceTable& devices, const tVariant& deviceId) {
    const auto found = devices.find(GetVariantString(deviceId));
    if (found == devices.end()) throw DriverError(u"Принтер Quorin не подключён");
    return *found->second;
}

}  // namespace quorin

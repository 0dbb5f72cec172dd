#include "addin/device_table.h"

#include "addin/variant_values.h"
#include "common/driver_error.h"
#include "common/messages.h"

namespace quorin {

PrinterConnection& FindConnection(DeviceTable& devices, const tVariant& deviceId) {
    const auto found = devices.find(GetVariantString(deviceId));
    if (found == devices.end()) throw DriverError(messages::kNotConnected);
    return *found->second;
}

}  // namespace quorin

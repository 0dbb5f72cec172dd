/*
 * Maps generated text ids to open printer connections that the table owns, so callers pass a
 * string around instead of a pointer. Find and Close resolve an id the same way and raise the same
 * error on a miss.
 */
#include "addin/device_table.h"

#include <utility>

#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "common/messages.h"

namespace quorin {

namespace {

constexpr std::u16string_view kDeviceIdPrefix = u"Quorin-";

[[noreturn]] void NotConnected() { throw DriverError(messages::kNotConnected); }

}  // namespace

std::u16string DeviceTable::Add(std::unique_ptr<PrinterConnection> connection) {
    ++issued_;
    // The counter rises before it is formatted and Close never lowers it: two adds and one close
    // are followed by "Quorin-3".
    std::u16string id =
        std::u16string(kDeviceIdPrefix) + FormatDecimal(static_cast<int64_t>(issued_));
    devices_.emplace(id, std::move(connection));
    return id;
}

PrinterConnection& DeviceTable::Find(std::u16string_view id) {
    const auto found = devices_.find(id);
    if (found == devices_.end()) NotConnected();
    return *found->second;
}

void DeviceTable::Close(std::u16string_view id) {
    const auto found = devices_.find(id);
    if (found == devices_.end()) NotConnected();
    // Erasing the entry destroys the connection, so a reference obtained from Find must not be
    // used afterwards.
    devices_.erase(found);
}

}  // namespace quorin

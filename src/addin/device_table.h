#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "link/printer_connection.h"

namespace quorin {

// The printers a component has open, each under the device id it was given ("Quorin-1",
// "Quorin-2", ...). Ids are issued in order and never again in the component's life, so a host
// that holds a closed printer's id cannot reach a printer opened later. Ids are looked up exactly.
class DeviceTable {
public:
    // Keeps the open printer and returns the id it now has.
    std::u16string Add(std::unique_ptr<PrinterConnection> connection);

    // The printer open under `id`; raises messages::kNotConnected when none is.
    PrinterConnection& Find(std::u16string_view id);

    // Closes the printer open under `id`; raises messages::kNotConnected when none is.
    void Close(std::u16string_view id);

    void CloseAll() { devices_.clear(); }

    bool empty() const { return devices_.empty(); }
    size_t size() const { return devices_.size(); }
    // How many ids the table has issued so far.
    uint64_t issued() const { return issued_; }

private:
    std::map<std::u16string, std::unique_ptr<PrinterConnection>, std::less<>> devices_;
    uint64_t issued_ = 0;
};

}  // namespace quorin

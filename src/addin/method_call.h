#pragma once

#include <cstdint>
#include <string_view>

#include "addin/device_table.h"
#include "addin/host_abi.h"
#include "line/line_opener.h"
#include "settings/driver_settings.h"

namespace quorin {

// What a driver method may see and change of its component while it runs under the lock.
struct MethodCall {
    IMemoryManager* memory;
    DriverSettings& settings;
    DeviceTable& devices;
    bool russian;
    line::LinkServices* links;
    tVariant* args;

    tVariant& arg(int index) const { return args[index]; }
};

using DriverMethod = void (*)(MethodCall& call);

}  // namespace quorin

/*
 * Builds the driver's Russian port failure texts. The open and configure messages quote the port
 * they are given, the read message names none, and all three end in the same suffix, put together
 * in one place.
 */
#include "platform/port_messages.h"

#include "common/decimal_text.h"

namespace quorin::platform {

namespace {

// Starts with its own space, so callers append it straight after their text: code 5 under the name
// Linux gives " (Linux 5)".
std::u16string SystemCodeSuffix(uint32_t systemCode) {
    std::u16string suffix(u" (");
    suffix.append(kSystemName);
    suffix.append(u" ");
    suffix.append(FormatUnsignedDecimal(systemCode));
    suffix.append(u")");
    return suffix;
}

}  // namespace

DriverError PortOpenFailure(std::u16string_view port, uint32_t systemCode) {
    return DriverError(u"Не удалось открыть " + std::u16string(port) +
                       SystemCodeSuffix(systemCode));
}

DriverError PortConfigureFailure(std::u16string_view port, uint32_t systemCode) {
    return DriverError(u"Не удалось настроить " + std::u16string(port) +
                       SystemCodeSuffix(systemCode));
}

DriverError PortReadFailure(uint32_t systemCode) {
    return DriverError(u"Ошибка чтения COM-порта" + SystemCodeSuffix(systemCode));
}

}  // namespace quorin::platform

#include "platform/port_messages.h"

#include "common/decimal_text.h"

namespace quorin::platform {

namespace {

std::u16string SystemCodeSuffix(uint32_t systemCode) {
    return u" (Windows " + FormatUnsignedDecimal(systemCode) + u")";
}

}  // namespace

DriverError PortOpenFailure(const std::u16string& comPort, uint32_t systemCode) {
    return DriverError(u"Не удалось открыть " + comPort + SystemCodeSuffix(systemCode));
}

DriverError PortConfigureFailure(const std::u16string& comPort, uint32_t systemCode) {
    return DriverError(u"Не удалось настроить " + comPort + SystemCodeSuffix(systemCode));
}

DriverError PortReadFailure(uint32_t systemCode) {
    return DriverError(u"Ошибка чтения COM-порта" + SystemCodeSuffix(systemCode));
}

}  // namespace quorin::platform

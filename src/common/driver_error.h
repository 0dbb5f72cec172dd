#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/system_failure.h"

namespace quorin {

// The one failure of the driver: raised where a fault is found, caught only by the call dispatcher,
// which turns it into the component's last error.
class DriverError {
public:
    // Code -1 marks every fault the driver finds itself; the printer's own result code is used
    // when the printer refuses a command.
    static constexpr int32_t kDriverFault = -1;

    explicit DriverError(std::u16string_view message, int32_t code = kDriverFault)
        : message_(message), code_(code) {}

    // A refusal of the operating system as the platform reports it; the message is the
    // catalogue's, and the failure itself stays readable for those who act on it.
    explicit DriverError(SystemFailure failure);

    const std::u16string& message() const { return message_; }
    int32_t code() const { return code_; }
    const std::optional<SystemFailure>& systemFailure() const { return systemFailure_; }

private:
    std::u16string message_;
    int32_t code_;
    std::optional<SystemFailure> systemFailure_;
};

}  // namespace quorin

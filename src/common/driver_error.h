#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace quorin {

// The one failure of the driver: raised where a fault is found, caught only by the call dispatcher,
// which turns it into the component's last error.
class DriverError {
public:
    // Code -1 marks every fault the driver finds itself; the printer's own result code is used
    // when the printer refuses a command.
    static constexpr int32_t kDriverFault = -1;

    explicit DriverError(std::u16string message, int32_t code = kDriverFault)
        : message_(std::move(message)), code_(code) {}

    const std::u16string& message() const { return message_; }
    int32_t code() const { return code_; }

private:
    std::u16string message_;
    int32_t code_;
};

}  // namespace quorin

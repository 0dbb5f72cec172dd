/*
 * Throws a system refusal as a DriverError.
 */
#include "common/system_failure.h"

#include "common/driver_error.h"

namespace quorin {

// The port is copied, so the exception can outlive the caller's text.
void RaiseSystemFailure(SystemOperation operation, std::u16string_view port, uint32_t code) {
    throw DriverError(SystemFailure{operation, std::u16string(port), code});
}

}  // namespace quorin

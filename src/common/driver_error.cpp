/*
 * Words a system refusal through the message catalogue and keeps both in one DriverError.
 */
#include "common/driver_error.h"

#include <utility>

#include "common/messages.h"

namespace quorin {

// Members initialise in declaration order, so message_ is made before failure is moved from.
DriverError::DriverError(SystemFailure failure)
    : message_(messages::SystemFailureMessage(failure)),
      code_(kDriverFault),
      systemFailure_(std::move(failure)) {}

}  // namespace quorin

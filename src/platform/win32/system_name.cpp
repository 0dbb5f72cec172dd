/*
 * Defines the system name as UTF-16 text for the Windows build.
 */
#include "common/system_failure.h"

namespace quorin {

const std::u16string_view kSystemName = u"Windows";

}  // namespace quorin

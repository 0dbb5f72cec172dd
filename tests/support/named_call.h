#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "addin/add_in.h"
#include "support/host_fixture.h"

namespace quorin::testing {

// Calls a method by a name the host looks it up by, as the host does, with its arguments; true
// when the method reported success.
inline bool CallNamed(AddIn& component, std::u16string_view name, std::vector<tVariant>& args) {
    tVariant result = EmptyVariant();
    component.CallAsFunc(component.FindMethod(std::u16string(name).c_str()), &result,
                         args.empty() ? nullptr : args.data(), static_cast<long>(args.size()));
    return result.vt == VTYPE_BOOL && result.bVal;
}

inline bool CallNamed(AddIn& component, std::u16string_view name, std::vector<tVariant>&& args) {
    return CallNamed(component, name, args);
}

}  // namespace quorin::testing

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "addin/add_in.h"
#include "support/host_fixture.h"

namespace quorin::testing {

// A component driven the way the host drives it: by index, through CallAsFunc, with the host's
// allocator behind every string it hands back.
class ComponentHost {
public:
    static constexpr long kGetDescription = 1;
    static constexpr long kGetLastError = 2;
    static constexpr long kGetParameters = 3;
    static constexpr long kSetParameter = 4;
    static constexpr long kGetAdditionalActions = 8;
    static constexpr long kDoAdditionalAction = 9;

    ComponentHost() { component.setMemManager(&memory); }

    // Runs a method and returns its result variant; the call itself must not be refused.
    tVariant Call(long index, std::vector<tVariant>& args) {
        tVariant result = EmptyVariant();
        EXPECT_TRUE(component.CallAsFunc(index, &result, args.empty() ? nullptr : args.data(),
                                         static_cast<long>(args.size())));
        return result;
    }

    // True when SetParameter reported success in its result.
    bool SetParameter(std::u16string_view name, const tVariant& value) {
        testing::VariantStrings storage;
        std::vector<tVariant> args{StringVariant(name, storage), value};
        const tVariant result = Call(kSetParameter, args);
        EXPECT_EQ(result.vt, VTYPE_BOOL);
        return result.bVal;
    }

    struct LastError {
        int32_t code;
        std::u16string message;
    };

    LastError GetLastError() {
        std::vector<tVariant> args{EmptyVariant()};
        const tVariant result = Call(kGetLastError, args);
        EXPECT_EQ(result.vt, VTYPE_I4);
        return {result.lVal, VariantText(args[0])};
    }

    std::u16string GetParameters() {
        std::vector<tVariant> args{EmptyVariant()};
        const tVariant result = Call(kGetParameters, args);
        EXPECT_EQ(result.vt, VTYPE_BOOL);
        EXPECT_TRUE(result.bVal);
        return VariantText(args[0]);
    }

    // The description text of GetDescription, the one argument that follows the language.
    std::u16string DescriptionText() {
        std::vector<tVariant> args(7, EmptyVariant());
        const tVariant result = Call(kGetDescription, args);
        EXPECT_TRUE(result.vt == VTYPE_BOOL && result.bVal);
        return VariantText(args[1]);
    }

    // Declared first: the component keeps a pointer to it.
    CountingMemoryManager memory;
    AddIn component{nullptr};
};

}  // namespace quorin::testing

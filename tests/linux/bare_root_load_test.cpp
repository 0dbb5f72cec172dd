// Run inside a root that holds nothing but the C library family, this program and the add-in
// library (tests/linux/run-in-bare-root): the library loads with every symbol bound and works
// through its exports on a system that has none of this machine's other libraries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raw_component_test.h"

namespace rawhost {
namespace {

class BareRoot : public RawComponentTest {};

TEST_F(BareRoot, ExportsAnswerAndAComponentIsMadeAndDestroyed) {
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(library_.GetClassNames())),
              kClassName);
    EXPECT_EQ(library_.GetAttachType(), 2);
    EXPECT_EQ(library_.SetPlatformCapabilities(0), 3);
    // The fixture made the component; a second one lives and goes beside it.
    void* second = nullptr;
    ASSERT_EQ(library_.GetClassObject(Wide(kClassName), &second), 1);
    EXPECT_EQ(library_.DestroyObject(&second), 0);
    EXPECT_EQ(second, nullptr);
}

TEST_F(BareRoot, MethodsRunWithTheirFailuresThrownAndCaughtInside) {
    GiveMemory();
    Variant version;
    std::vector<Variant> none;
    ASSERT_TRUE(CallAsFunc(0, &version, none));
    EXPECT_EQ(version.text(), QUORIN_VERSION_TEXT);

    // A refused setting is an exception thrown and caught inside the library: the unwinder and
    // the C++ runtime linked into it at work.
    const std::u16string name = u"FeedLines", value = u"x";
    std::vector<Variant> setting = {StringArgument(name), StringArgument(value)};
    Variant result;
    ASSERT_TRUE(CallAsFunc(4, &result, setting));
    EXPECT_FALSE(result.boolean());
    EXPECT_EQ(LastError(), std::make_pair(-1, std::u16string(u"Некорректное число: x")));

    // No device files in this root: the port is refused by the system, and said so.
    std::vector<Variant> open(1);
    ASSERT_TRUE(CallAsFunc(5, &result, open));
    EXPECT_FALSE(result.boolean());
    EXPECT_EQ(LastError(),
              std::make_pair(-1, std::u16string(u"Не удалось открыть /dev/ttyS6 (Linux 2)")));
}

}  // namespace
}  // namespace rawhost

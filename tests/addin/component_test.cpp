/*
 * Checks how values cross between host variants and driver text, then how a component answers when
 * the host's allocator refuses, throws or is absent. The conversion tests call the functions
 * directly and compare the text of the DriverError they raise. The component tests share a fixture
 * that ties one component to one counting allocator: a test makes the allocator fail, calls the
 * component, and lifts the failure before asking for the last error. That order matters because
 * the error text itself is returned in host memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "addin/add_in.h"
#include "addin/method_table.h"
#include "addin/variant_values.h"
#include "common/driver_error.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::BoolVariant;
using testing::CountingMemoryManager;
using testing::DoubleVariant;
using testing::EmptyVariant;
using testing::Int16Variant;
using testing::Int32Variant;
using testing::Int64Variant;
using testing::StringVariant;
using testing::Utf8;
using testing::VariantText;

// Runs the action and returns the text of the DriverError it raises, checking on the way that the
// code is -1. An action that raises nothing records a test failure and gives an empty text; an
// exception of another type is not caught here.
std::u16string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DriverError& error) {
        EXPECT_EQ(error.code(), -1);
        return error.message();
    }
    ADD_FAILURE() << "no DriverError was raised";
    return {};
}

TEST(VariantValues, StringArgumentsAcceptOnlyEmptyNullAndStrings) {
    testing::VariantStrings storage;
    EXPECT_EQ(GetVariantString(EmptyVariant()), u"");
    tVariant null = EmptyVariant();
    null.vt = VTYPE_NULL;
    EXPECT_EQ(GetVariantString(null), u"");
    EXPECT_EQ(GetVariantString(StringVariant(u"Quorin-1", storage)), u"Quorin-1");

    tVariant unterminated = StringVariant(u"COM12", storage);
    unterminated.wstrLen = 4;  // the length decides, not a terminator
    EXPECT_EQ(GetVariantString(unterminated), u"COM1");

    tVariant emptyWithoutPointer = EmptyVariant();
    emptyWithoutPointer.vt = VTYPE_PWSTR;
    EXPECT_EQ(GetVariantString(emptyWithoutPointer), u"");

    // The same variant with length 0 was accepted as an empty string; claiming 3 characters with
    // no text behind them must be refused, not read.
    tVariant dangling = emptyWithoutPointer;
    dangling.wstrLen = 3;
    for (const tVariant& bad : {dangling, Int32Variant(1), BoolVariant(true), DoubleVariant(1.0)}) {
        EXPECT_EQ(MessageOf([&] { GetVariantString(bad); }), u"Ожидался строковый параметр");
    }
}

TEST(VariantValues, SettingValuesBecomeTheirTextForm) {
    testing::VariantStrings storage;
    struct Case {
        tVariant value;
        std::u16string text;
    };
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not
    // fit a signed 64-bit literal. The string case keeps its spaces and small letters, so this
    // step neither trims nor folds.
    const Case cases[] = {
        {Int16Variant(-5), u"-5"},
        {Int32Variant(9600), u"9600"},
        {Int64Variant(-9223372036854775807LL - 1), u"-9223372036854775808"},
        {DoubleVariant(9600.0), u"9600"},
        {DoubleVariant(0.0), u"0"},
        {DoubleVariant(999999.0), u"999999"},
        {BoolVariant(true), u"true"},
        {BoolVariant(false), u"false"},
        {StringVariant(u" com7 ", storage), u" com7 "},
        {EmptyVariant(), u""},
    };
    for (const Case& c : cases) {
        std::u16string formed;
        EXPECT_EQ(GetSettingValueText(c.value, formed), c.text) << Utf8(c.text);
    }
    // 1000000 is one above the largest double accepted in the cases before, 999999. A negative
    // double is refused although the 16-bit -5 is turned into text.
    for (double refused :
         {9600.5, -1.0, 1000000.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        std::u16string formed;
        EXPECT_EQ(MessageOf([&] { GetSettingValueText(DoubleVariant(refused), formed); }),
                  u"Для параметра ожидается целое число")
            << refused;
    }
}

TEST(VariantValues, StringsGoIntoHostMemoryOrLeaveTheVariantAlone) {
    CountingMemoryManager memory;
    tVariant variant = Int32Variant(5);
    SetVariantString(&memory, variant, u"Ошибка");
    // Six letters and a terminator at two bytes each: (6 + 1) * 2 = 14.
    EXPECT_EQ(memory.lastSize(), 14u);
    EXPECT_EQ(VariantText(variant), u"Ошибка");

    tVariant untouched = Int32Variant(5);
    // With no allocation allowed, this manager fails at the first request, so it must give the
    // same message as a null manager and leave the variant's type and value alone.
    memory.RefuseAfter(0);
    for (IMemoryManager* manager :
         {static_cast<IMemoryManager*>(nullptr), static_cast<IMemoryManager*>(&memory)}) {
        EXPECT_EQ(MessageOf([&] { SetVariantString(manager, untouched, u"x"); }),
                  u"Ошибка выделения памяти 1С");
        EXPECT_EQ(untouched.vt, VTYPE_I4);
        EXPECT_EQ(untouched.lVal, 5);
    }
}

class ComponentCalls : public ::testing::Test {
protected:
    void SetUp() override { component.setMemManager(&memory); }

    std::pair<int32_t, std::u16string> LastError() {
        // Method 2 returns the code as its result and the message through its single argument. The
        // message takes host memory, so the allocator must be working again before this is called.
        tVariant result = EmptyVariant();
        tVariant message = EmptyVariant();
        EXPECT_TRUE(component.CallAsFunc(2, &result, &message, 1));
        EXPECT_EQ(result.vt, VTYPE_I4);
        return {result.lVal, VariantText(message)};
    }

    // Members are destroyed in reverse order, so the component goes first, while the memory
    // manager it was given still exists.
    CountingMemoryManager memory;
    AddIn component{nullptr};
};

TEST_F(ComponentCalls, CallAsProcGivesBackTheStringItDoesNotNeed) {
    EXPECT_TRUE(component.CallAsProc(0, nullptr, 0));
    // One allocation with nothing left live shows that the result string was made and then freed,
    // as a procedure call has nowhere to return it.
    EXPECT_EQ(memory.allocations(), 1u);
    EXPECT_EQ(memory.live(), 0u);
}

TEST_F(ComponentCalls, CallAsProcKeepsAThrowingFreeMemoryFromTheHost) {
    memory.ThrowOnFree(true);
    bool accepted = false;
    EXPECT_NO_THROW(accepted = component.CallAsProc(0, nullptr, 0));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(memory.live(), 1u) << "the host's allocator kept the block it refused to free";
    memory.ThrowOnFree(false);
    // Code 0 with an empty message: the failed release is not recorded as an error of the method.
    EXPECT_EQ(LastError(), std::make_pair(0, std::u16string()));
}

TEST_F(ComponentCalls, AnInternalFaultInDeviceTestWritesNoOutArguments) {
    // A component built without link services fails inside the method with a fault that is not a
    // DriverError.
    tVariant args[2] = {Int32Variant(5), Int32Variant(6)};
    tVariant result = EmptyVariant();
    ASSERT_TRUE(component.CallAsFunc(kDeviceTestMethod, &result, args, 2));
    EXPECT_EQ(result.vt, VTYPE_BOOL);
    EXPECT_FALSE(result.bVal);
    // The arguments start as 5 and 6, so finding 5 + i with the integer type shows that neither
    // was overwritten before the fault.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(args[i].vt, VTYPE_I4) << "argument " << i;
        EXPECT_EQ(args[i].lVal, 5 + i) << "argument " << i;
    }
    EXPECT_EQ(LastError(),
              std::make_pair(-1, std::u16string(u"Внутренняя ошибка драйвера Quorin")));
}

TEST_F(ComponentCalls, AFailureOfAnyOtherKindBecomesTheInternalErrorAndReleasesTheLock) {
    memory.ThrowOnAlloc(true);
    tVariant result = EmptyVariant();
    // Method 0 returns a string, so it runs into the throwing allocator. The call is still
    // accepted, and the failure shows as a false result.
    EXPECT_TRUE(component.CallAsFunc(0, &result, nullptr, 0));
    EXPECT_EQ(result.vt, VTYPE_BOOL);
    EXPECT_FALSE(result.bVal);
    memory.ThrowOnAlloc(false);
    // A second call would deadlock if the first had kept the lock.
    EXPECT_EQ(LastError(),
              std::make_pair(-1, std::u16string(u"Внутренняя ошибка драйвера Quorin")));
}

TEST_F(ComponentCalls, AnAllocatorThatThrowsIsARefusalForTheNameSlots) {
    memory.ThrowOnAlloc(true);
    WCHAR_T* name = nullptr;
    EXPECT_FALSE(component.RegisterExtensionAs(&name));
    // The slot stays null on failure, so the host has no pointer to read or free.
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(component.GetMethodName(5, 1), nullptr);
    memory.ThrowOnAlloc(false);
    EXPECT_EQ(memory.live(), 0u);
}

TEST_F(ComponentCalls, WithoutMemoryManagerNothingThatReturnsAStringSucceeds) {
    // This component is local while the allocator belongs to the fixture, so the allocator
    // outlives it.
    AddIn bare(nullptr);
    WCHAR_T* name = nullptr;
    EXPECT_FALSE(bare.RegisterExtensionAs(&name));
    EXPECT_EQ(bare.GetMethodName(0, 0), nullptr);
    tVariant result = EmptyVariant();
    EXPECT_TRUE(bare.CallAsFunc(0, &result, nullptr, 0));
    EXPECT_EQ(result.vt, VTYPE_BOOL);
    EXPECT_FALSE(result.bVal);
    // Attaching an allocator must not clear the stored error: the failure of method 0 is read only
    // now, once there is memory for its message.
    bare.setMemManager(&memory);
    tVariant code = EmptyVariant();
    tVariant message = EmptyVariant();
    ASSERT_TRUE(bare.CallAsFunc(2, &code, &message, 1));
    EXPECT_EQ(code.lVal, -1);
    EXPECT_EQ(VariantText(message), u"Ошибка выделения памяти 1С");
}

TEST_F(ComponentCalls, RefusedAllocationForAMethodNameGivesNull) {
    // Here the allocator refuses without throwing; the name calls must answer as they do when it
    // throws.
    memory.RefuseAfter(0);
    EXPECT_EQ(component.GetMethodName(5, 0), nullptr);
    WCHAR_T* name = nullptr;
    EXPECT_FALSE(component.RegisterExtensionAs(&name));
    EXPECT_EQ(name, nullptr);
}

}  // namespace
}  // namespace quorin

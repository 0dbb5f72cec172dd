// The component's lock as a host sees it through raw slots: calls from other threads wait for a
// call in progress, and a call that comes back into the component from inside the host's
// allocator, on the thread that holds the lock, is refused at once.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "allocator_gate.h"
#include "raw_component_test.h"
#include "thread_probe.h"

namespace rawhost {
namespace {

const std::u16string kEnglish = u"en";
const std::u16string kRussianDescription = u"Печать чеков на ЗОРМ через COM";
const std::u16string kEnglishDescription = u"Receipt printing on Quorin ZORM over COM";
// A port that exists on no machine, so methods that open a port fail at once.
const std::u16string kComPort = u"ComPort", kMissingPort = u"COM65535";
// No test here opens a device, so a method given this name is accepted with the right argument
// count but cannot find a connection. Close, index 6, then leaves error -1 with the text of
// kNotConnected.
const std::u16string kUnknownDevice = u"Quorin-9", kDocument = u"<Document/>";
const std::u16string kNotConnected = u"Принтер Quorin не подключён";

// Arguments with the right count for each method, in index order; the strings they point to
// live as long as the program.
std::vector<Variant> ArgumentsFor(HostLong index) {
    // Strings point into the namespace-level constants above, never into locals, because the
    // Variants are returned and used by other threads.
    switch (index) {
        case 0:
            return {};
        case 1:
            return std::vector<Variant>(7);
        case 4:
            return {StringArgument(kComPort), StringArgument(kMissingPort)};
        case 6:
        case 11:
            return {StringArgument(kUnknownDevice)};
        case 7:
            return std::vector<Variant>(2);
        case 9:
            return {StringArgument(kEnglish)};
        case 10:
            return {StringArgument(kUnknownDevice), StringArgument(kDocument)};
        case 12:
            return {StringArgument(kUnknownDevice), Variant()};
        default:
            // Indexes 2, 3, 5 and 8 land here with one empty argument. A new method with any other
            // count needs its own case, or its calls are made with the wrong number of arguments.
            return std::vector<Variant>(1);
    }
}

// Bounds the loops over indexes 0 to 12. A new method changes this, the literal 13 in the lookup
// test, ArgumentsFor and the choice of expected result type.
constexpr HostLong kMethodCount = 13;

class HostThreads : public RawComponentTest {
protected:
    void SetUp() override {
        RawComponentTest::SetUp();
        GiveMemory();
        std::vector<Variant> port = ArgumentsFor(4);
        Variant result;
        // The return value says the component accepted the call; the Variant says whether the
        // method itself succeeded. Both are needed here, since later opens rely on the missing
        // port being set.
        ASSERT_TRUE(CallAsFunc(4, &result, port));
        ASSERT_TRUE(result.boolean());
    }

    // Runs `slot` on a second thread while GetVersion is held inside the host's allocator on a
    // first one, and tells whether the second thread had to wait for the first call to end.
    bool WaitsForAHeldCall(const std::function<void()>& slot) {
        // The gate has to be in place before the holder starts, or GetVersion could allocate its
        // string and finish without being held.
        AllocatorGate gate(memory_);
        std::u16string version;
        ThreadProbe holder([&] {
            Variant result;
            std::vector<Variant> none;
            EXPECT_TRUE(CallAsFunc(0, &result, none));
            version = result.text();
        });
        // The second thread starts only once the first is inside the allocator and so holds the
        // lock. Started earlier, it could run first and wrongly seem not to wait.
        gate.AwaitHeld();
        ThreadProbe second(slot);
        second.AwaitFinishedOrBlocked();
        // Sampled before the gate opens, because afterwards the second thread finishes whether or
        // not it had to wait.
        const bool waited = !second.finished();
        gate.Open();
        // Both joins come before the return: the threads write to locals of this function and of
        // the calling test, and `version` may be read only once the holder has ended.
        holder.Join();
        second.Join();
        EXPECT_EQ(version, u"1.0.0.8") << "the held call ends as if it had been alone";
        return waited;
    }
};

TEST_F(HostThreads, EveryCallWaitsForACallHeldInTheHostAllocatorAndThenRuns) {
    for (HostLong index = 0; index < kMethodCount; ++index) {
        for (bool asProcedure : {false, true}) {
            std::vector<Variant> args = ArgumentsFor(index);
            // Preloaded as an integer, so a string or boolean type afterwards can only have been
            // written by the call.
            Variant result = Int32Argument(77);
            bool accepted = false;
            const bool waited = WaitsForAHeldCall([&] {
                accepted = asProcedure ? CallAsProc(index, args) : CallAsFunc(index, &result, args);
            });
            EXPECT_TRUE(waited) << "method " << index << (asProcedure ? " as procedure" : "");
            // Acceptance is not success: Close on an unknown device fails, yet the call must still
            // return true.
            EXPECT_TRUE(accepted) << "method " << index << (asProcedure ? " as procedure" : "");
            if (!asProcedure) {
                const uint16_t written = index == 0 ? kString : index == 2 ? kInt32 : kBool;
                EXPECT_EQ(result.type(), written) << "method " << index;
            }
        }
    }
}

TEST_F(HostThreads, DoneAndBothLanguageNotificationsWaitForAHeldCall) {
    // Done comes first, and the two waits below call GetVersion again, so the component must go on
    // answering after it.
    EXPECT_TRUE(WaitsForAHeldCall([&] { CallSlot<void>(component_, kInitDone, kDone); }));

    EXPECT_TRUE(WaitsForAHeldCall(
        [&] { CallSlot<void, const uint16_t*>(component_, kLocale, kSetLocale, Wide(kEnglish)); }));
    // Shows that the notification was applied after its wait and not dropped.
    EXPECT_EQ(Description(), kEnglishDescription);

    const std::u16string russian = u"ru";
    EXPECT_TRUE(WaitsForAHeldCall([&] {
        CallSlot<void, const uint16_t*>(component_, kUserLanguage, kSetUserInterfaceLanguageCode,
                                        Wide(russian));
    }));
    // The previous step left English in force, so Russian here proves that this second slot works
    // by itself.
    EXPECT_EQ(Description(), kRussianDescription);
}

TEST_F(HostThreads, LookupSlotsAnswerWhileACallIsHeld) {
    const std::u16string open = u"Open";
    HostLong found = -1, parameters = -1, methods = -1, info = -1;
    bool hasResult = false;
    const uint16_t* name = nullptr;
    // All six lookups share one thread, so a single one that took the lock would make `waited`
    // true.
    const bool waited = WaitsForAHeldCall([&] {
        found = CallSlot<HostLong, const uint16_t*>(component_, kLanguageExtender, kFindMethod,
                                                    Wide(open));
        parameters = CallSlot<HostLong, HostLong>(component_, kLanguageExtender, kGetNParams, 1);
        hasResult = CallSlot<bool, HostLong>(component_, kLanguageExtender, kHasRetVal, 12);
        methods = CallSlot<HostLong>(component_, kLanguageExtender, kGetNMethods);
        info = CallSlot<HostLong>(component_, kInitDone, kGetInfo);
        name = CallSlot<const uint16_t*, HostLong, HostLong>(component_, kLanguageExtender,
                                                             kGetMethodName, 5, 0);
    });
    EXPECT_FALSE(waited);
    EXPECT_EQ(found, 5);
    EXPECT_EQ(parameters, 7);
    EXPECT_TRUE(hasResult);
    EXPECT_EQ(methods, 13);
    EXPECT_EQ(info, 2000);
    // The name is read after both threads have ended, so the pointer must outlive the call that
    // returned it.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), open);
}

TEST_F(HostThreads, ACallBackFromTheAllocatorOnTheLockingThreadIsRefusedAndChangesNothing) {
    // An earlier failure that the outer call reports and that nothing nested may disturb.
    std::vector<Variant> close = ArgumentsFor(6);
    Variant result;
    ASSERT_TRUE(CallAsFunc(6, &result, close));
    ASSERT_EQ(LastError(), std::make_pair(-1, kNotConnected));

    bool calledBack = false;
    // These live outside the hook because the second thread is still blocked when the hook returns
    // and writes to them later.
    std::vector<Variant> port = ArgumentsFor(4);
    Variant portResult;
    std::unique_ptr<ThreadProbe> other;
    memory_.BeforeAlloc([&] {
        // The flag is set before the nested calls, so any further allocation, from this thread or
        // the other, passes straight through instead of starting the loop again.
        if (calledBack) return;
        calledBack = true;
        for (HostLong index = 0; index < kMethodCount; ++index) {
            std::vector<Variant> args = ArgumentsFor(index);
            const std::vector<Variant> before = args;
            const Variant untouched = Int32Argument(77);
            Variant nested = untouched;
            EXPECT_FALSE(CallAsFunc(index, &nested, args)) << "method " << index;
            // Compares the raw bytes, so even a rewritten type or pointer shows up, not just a
            // changed value.
            EXPECT_EQ(std::memcmp(nested.bytes, untouched.bytes, sizeof(nested.bytes)), 0)
                << "method " << index << " touched its result";
            for (size_t i = 0; i < args.size(); ++i) {
                EXPECT_EQ(std::memcmp(args[i].bytes, before[i].bytes, sizeof(args[i].bytes)), 0)
                    << "method " << index << " touched argument " << i;
            }
            EXPECT_FALSE(CallAsProc(index, args)) << "method " << index;
        }
        // These three slots return nothing, so their refusal shows only in the description and the
        // error checked at the end.
        CallSlot<void, const uint16_t*>(component_, kLocale, kSetLocale, Wide(kEnglish));
        CallSlot<void, const uint16_t*>(component_, kUserLanguage, kSetUserInterfaceLanguageCode,
                                        Wide(kEnglish));
        CallSlot<void>(component_, kInitDone, kDone);

        // The refusals left the lock with the outer call: another thread still has to wait.
        other = std::make_unique<ThreadProbe>([&] { CallAsFunc(4, &portResult, port); });
        // Waits only until the thread blocks. Joining it here would deadlock, since it needs the
        // lock that this thread's outer call holds.
        other->AwaitFinishedOrBlocked();
        EXPECT_FALSE(other->finished()) << "a refused call let go of the outer call's lock";
    });

    Variant code;
    std::vector<Variant> message(1);
    ASSERT_TRUE(CallAsFunc(2, &code, message));
    // Without an allocation in the outer call, the hook and every check in it would have been
    // skipped unnoticed.
    ASSERT_TRUE(calledBack);
    ASSERT_NE(other, nullptr);
    other->Join();
    // The hook refers to locals of this test, so it is removed before they go, and only after the
    // other thread can no longer allocate.
    memory_.BeforeAlloc(nullptr);
    EXPECT_EQ(portResult.type(), kBool);
    EXPECT_TRUE(portResult.boolean());
    EXPECT_EQ(code.type(), kInt32);
    // The nested round included calls that would have replaced the stored error; -1 with the Close
    // message shows that none of them ran.
    EXPECT_EQ(code.int32(), -1);
    EXPECT_EQ(message[0].text(), kNotConnected);
    EXPECT_EQ(Description(), kRussianDescription) << "a refused language notification applied";
}

}  // namespace
}  // namespace rawhost

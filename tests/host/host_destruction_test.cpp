// The host destroys a component while a call runs in it, as a host with application code, add-ins
// and background jobs on several threads may. From inside the call (the host's allocator, which
// the component calls, destroys it) the call ends as it would have and the component goes as it
// returns; from another thread the destruction waits for the call. The sanitizer builds report any
// touch of the object once it is gone, and an object that is never freed.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "allocator_gate.h"
#include "destroying_thread.h"
#include "raw_component_test.h"
#include "thread_probe.h"

namespace rawhost {
namespace {

// Destroys the component at a chosen moment of a running call and checks how that call ends. On
// the calling thread, a hook in memory_ destroys the object when the component asks for memory.
// From another thread, AllocatorGate holds the call inside the allocator while DestroyingThread
// tries to destroy the object. Destruction nulls component_, so Recreate must supply a new one
// before the next call, and threads work with a saved copy of the pointer.
const std::u16string kComPort = u"ComPort", kMissingPort = u"COM65535";
const std::u16string kUnknownDevice = u"Quorin-9";
const std::u16string kNotConnected = u"Принтер Quorin не подключён";
const std::u16string kPortOpenFailed = u"Не удалось открыть ";

constexpr HostLong kGetVersion = 0, kGetDescription = 1, kGetLastError = 2, kGetParameters = 3,
                   kSetParameter = 4, kClose = 6, kDeviceTest = 7, kGetAdditionalActions = 8;

class HostDestruction : public RawComponentTest {
protected:
    void SetUp() override {
        RawComponentTest::SetUp();
        GiveMemory();
    }

    void TearDown() override {
        // The hook goes first: it may refer to locals of a test body that has already ended, and
        // it must not fire during the base teardown.
        memory_.BeforeAlloc(nullptr);
        RawComponentTest::TearDown();
    }

    // A method whose result says it succeeded.
    bool Succeeds(HostLong index, std::vector<Variant>& args) {
        Variant result;
        // Three things must hold: the slot accepted the call, the result is a boolean, and it is
        // true. GetVersion returns text, so it cannot be checked this way.
        return CallAsFunc(index, &result, args) && result.type() == kBool && result.boolean();
    }
};

TEST_F(HostDestruction, FromTheAllocatorInsideACallTheCallEndsAsItWouldHave) {
    const struct {
        const char* what;
        std::function<void()> callAndCheck;
    } cases[] = {
        {"GetVersion",
         [&] {
             DestroyAtTheNextAllocation();
             Variant result;
             std::vector<Variant> none;
             EXPECT_TRUE(CallAsFunc(kGetVersion, &result, none));
             EXPECT_EQ(result.text(), u"1.0.0.8");
         }},
        {"GetVersion as a procedure",
         [&] {
             DestroyAtTheNextAllocation();
             const size_t freesBefore = memory_.frees();
             std::vector<Variant> none;
             EXPECT_TRUE(CallAsProc(kGetVersion, none));
             EXPECT_EQ(memory_.frees(), freesBefore + 1) << "the result nobody sees is freed";
         }},
        {"GetLastError after a failure",
         [&] {
             std::vector<Variant> close{StringArgument(kUnknownDevice)};
             // This failure comes before the hook is set, since GetLastError needs a message to
             // allocate and the component has to survive until then.
             EXPECT_FALSE(Succeeds(kClose, close));
             DestroyAtTheNextAllocation();
             Variant code;
             std::vector<Variant> message(1);
             EXPECT_TRUE(CallAsFunc(kGetLastError, &code, message));
             EXPECT_EQ(code.type(), kInt32);
             EXPECT_EQ(code.int32(), -1);
             EXPECT_EQ(message[0].text(), kNotConnected);
         }},
        {"GetDescription, six more strings after the first",
         [&] {
             // The object is destroyed at the first allocation, yet arguments 2 and 6 must still
             // be filled from it, so it has to live until the call returns.
             DestroyAtTheNextAllocation();
             std::vector<Variant> description(7);
             EXPECT_TRUE(Succeeds(kGetDescription, description));
             EXPECT_EQ(description[0].text(), u"Quorin ZORM (COM)");
             EXPECT_EQ(description[2].text(), u"ПринтерЧеков");
             EXPECT_EQ(description[6].type(), kString);
         }},
        {"GetParameters",
         [&] {
             DestroyAtTheNextAllocation();
             std::vector<Variant> parameters(1);
             EXPECT_TRUE(Succeeds(kGetParameters, parameters));
             EXPECT_NE(parameters[0].text().find(u"ComPort"), std::u16string::npos);
         }},
        {"GetAdditionalActions",
         [&] {
             DestroyAtTheNextAllocation();
             std::vector<Variant> actions(1);
             EXPECT_TRUE(Succeeds(kGetAdditionalActions, actions));
             EXPECT_EQ(actions[0].type(), kString);
             EXPECT_EQ(actions[0].text(), u"");
         }},
        {"DeviceTest of a port that does not exist",
         [&] {
             std::vector<Variant> port{StringArgument(kComPort), StringArgument(kMissingPort)};
             // A failed ASSERT leaves only this lambda, not the test; the loop below would then
             // report that nothing was destroyed.
             ASSERT_TRUE(Succeeds(kSetParameter, port));
             DestroyAtTheNextAllocation();
             std::vector<Variant> report(2);
             EXPECT_FALSE(Succeeds(kDeviceTest, report));
             // Only the fixed start of the message is compared, because the rest depends on the
             // port and the system's error.
             EXPECT_EQ(report[0].text().substr(0, kPortOpenFailed.size()), kPortOpenFailed);
             EXPECT_EQ(report[1].type(), kString);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.callAndCheck();
        memory_.BeforeAlloc(nullptr);
        // Without this check a case that never allocated would pass without testing any
        // destruction.
        EXPECT_TRUE(destroyedByAllocator_);
        EXPECT_EQ(component_, nullptr);
        Recreate();
    }
}

TEST_F(HostDestruction, FromTheAllocatorInsideALookupSlotTheNameIsStillHandedOver) {
    DestroyAtTheNextAllocation();
    uint16_t* extension = nullptr;
    EXPECT_TRUE((CallSlot<bool, uint16_t**>(component_, kLanguageExtender, kRegisterExtensionAs,
                                            &extension)));
    EXPECT_TRUE(destroyedByAllocator_);
    // The component is gone by now, so the name can be read only because it lies in the host's
    // memory.
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(extension)), kClassName);

    Recreate();
    DestroyAtTheNextAllocation();
    const uint16_t* name = CallSlot<const uint16_t*, HostLong, HostLong>(
        component_, kLanguageExtender, kGetMethodName, 5, 1);
    EXPECT_TRUE(destroyedByAllocator_);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Подключить");
}

TEST_F(HostDestruction, ACallWaitingForTheLockIsRefusedWhenTheComponentIsDestroyedFromInside) {
    // DestroyObject nulls component_ while the second thread still needs the address, so that
    // thread uses this copy.
    void* const component = component_;
    const Variant untouched = Int32Argument(77);
    Variant waitingResult = untouched;
    bool waitingAccepted = true;
    std::unique_ptr<ThreadProbe> waiting;
    memory_.BeforeAlloc([&] {
        // The hook may run again for later allocations; only the first may start the thread and
        // destroy the component.
        if (waiting != nullptr) return;
        waiting = std::make_unique<ThreadProbe>([&] {
            waitingAccepted = CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
                component, kLanguageExtender, kCallAsFunc, kGetVersion, &waitingResult, nullptr, 0);
        });
        // Destruction must not begin until the second call is really queued behind the first,
        // otherwise the test would not cover a waiting call.
        waiting->AwaitFinishedOrBlocked();
        EXPECT_FALSE(waiting->finished()) << "a second call did not wait for the first";
        // This runs inside the first call, so it has to return without waiting for that call,
        // which could not finish until the hook did.
        EXPECT_EQ(library_.DestroyObject(&component_), 0);
    });

    Variant result;
    std::vector<Variant> none;
    EXPECT_TRUE(CallAsFunc(kGetVersion, &result, none));
    EXPECT_EQ(result.text(), u"1.0.0.8");
    ASSERT_NE(waiting, nullptr);
    // Joined only after the first call has returned. Joining inside the hook would hang, as the
    // second call waits for the first.
    waiting->Join();
    EXPECT_EQ(component_, nullptr);
    EXPECT_FALSE(waitingAccepted);
    EXPECT_EQ(std::memcmp(waitingResult.bytes, untouched.bytes, sizeof(untouched.bytes)), 0)
        << "the refused call touched its result";
}

TEST_F(HostDestruction, FromAnotherThreadWaitsForTheCallInProgress) {
    AllocatorGate gate(memory_);
    void* const component = component_;
    std::u16string version;
    ThreadProbe call([&] {
        Variant result;
        EXPECT_TRUE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
            component, kLanguageExtender, kCallAsFunc, kGetVersion, &result, nullptr, 0)));
        version = result.text();
    });
    // Destruction starts only once the call is held in the allocator; started earlier, it could
    // win the race and leave the call no component to run in.
    gate.AwaitHeld();
    DestroyingThread destroy(library_, component_);
    EXPECT_TRUE(destroy.Waits()) << "DestroyObject returned while a call was running";
    // The gate opens only after the wait has been observed. The held call can then finish, and the
    // destruction waiting for it can follow.
    gate.Open();
    call.Join();
    EXPECT_EQ(destroy.Join(), 0);
    EXPECT_EQ(component_, nullptr);
    EXPECT_EQ(version, u"1.0.0.8") << "the call ends as if it had been alone";
}

}  // namespace
}  // namespace rawhost

#pragma once

// A test fixture that plays the host: the built library loaded once, a fresh component object per
// test, and calls made through raw slots only.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "raw_host.h"

namespace rawhost {

inline const std::u16string kClassName = u"QuorinReceiptPrinter";

class RawComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        library_ = Library::Load(error);
        ASSERT_TRUE(error.empty()) << error;
    }

    void SetUp() override {
        ASSERT_EQ(library_.GetClassObject(Wide(kClassName), &component_), 1);
        ASSERT_NE(component_, nullptr);
    }

    void TearDown() override {
        if (component_ != nullptr) {
            EXPECT_EQ(library_.DestroyObject(&component_), 0);
        }
    }

    void GiveMemory() {
        ASSERT_TRUE(
            (CallSlot<bool, void*>(component_, kInitDone, kSetMemManager, memory_.object())));
    }

    // A fresh component, given memory, in place of one the test destroyed.
    void Recreate() {
        ASSERT_EQ(component_, nullptr);
        ASSERT_EQ(library_.GetClassObject(Wide(kClassName), &component_), 1);
        GiveMemory();
    }

    // The host's allocator destroys the component the next time it is asked for memory, and
    // answers that request and every later one as usual; `destroyedByAllocator_` tells that it
    // did. The test removes the hook (BeforeAlloc(nullptr)) once the call has returned.
    void DestroyAtTheNextAllocation() {
        destroyedByAllocator_ = false;
        memory_.BeforeAlloc([this] {
            if (destroyedByAllocator_) return;
            destroyedByAllocator_ = true;
            EXPECT_EQ(library_.DestroyObject(&component_), 0);
            EXPECT_EQ(component_, nullptr);
        });
    }

    bool CallAsFunc(HostLong index, Variant* result, std::vector<Variant>& args) {
        return CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
            component_, kLanguageExtender, kCallAsFunc, index, result,
            args.empty() ? nullptr : args.data(), static_cast<HostLong>(args.size()));
    }

    bool CallAsProc(HostLong index, std::vector<Variant>& args) {
        return CallSlot<bool, HostLong, Variant*, HostLong>(
            component_, kLanguageExtender, kCallAsProc, index, args.empty() ? nullptr : args.data(),
            static_cast<HostLong>(args.size()));
    }

    // GetLastError: the code as the result, the message in the one argument.
    std::pair<int32_t, std::u16string> LastError() {
        Variant result;
        std::vector<Variant> args(1);
        EXPECT_TRUE(CallAsFunc(2, &result, args));
        EXPECT_EQ(result.type(), kInt32);
        return {result.int32(), args[0].text()};
    }

    // The driver description's first text, which follows the component's language.
    std::u16string Description() {
        std::vector<Variant> args(7);
        Variant result;
        EXPECT_TRUE(CallAsFunc(1, &result, args));
        EXPECT_TRUE(result.boolean());
        return args[1].text();
    }

    inline static Library library_;
    void* component_ = nullptr;
    MemoryManager memory_;
    bool destroyedByAllocator_ = false;
};

}  // namespace rawhost

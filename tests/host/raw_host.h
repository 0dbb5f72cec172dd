#pragma once

// The host's side of the binary interface, written from the host's published layout only: raw
// vtable slots by number and variant fields by byte offset. Nothing here includes the driver's
// own declarations, so a layout mistake there cannot pass by agreeing with itself.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace rawhost {

#if defined(_WIN32)
using HostLong = int32_t;
using HostULong = uint32_t;
constexpr int kDestructorSlots = 1;  // one deleting destructor
constexpr size_t kVariantSize = 48;
constexpr size_t kVariantTypeOffset = 44;
constexpr size_t kVariantAlignment = 8;
#if defined(__i386__)
// 32-bit Windows: the host's slots are stdcall, its destructor slot thiscall (played in
// assembly, raw_host.cpp); exports are cdecl.
#define RAWHOST_X86_CONVENTIONS 1
#define RAWHOST_SLOT __attribute__((stdcall))
#endif
#else
using HostLong = long;
using HostULong = unsigned long;
constexpr int kDestructorSlots = 2;  // complete and deleting destructor
#if defined(__i386__)
// i386 (cdecl throughout): a 44-byte struct tm in the value, and doubles aligned to 4 inside
// structures.
constexpr size_t kVariantSize = 52;
constexpr size_t kVariantTypeOffset = 48;
constexpr size_t kVariantAlignment = 4;
#elif defined(__x86_64__) || defined(__aarch64__)
// LP64 on both: a 56-byte struct tm in the value, doubles aligned to 8.
constexpr size_t kVariantSize = 64;
constexpr size_t kVariantTypeOffset = 60;
constexpr size_t kVariantAlignment = 8;
#else
#error "the host's variant record is not known for this target"
#endif
#endif
#if !defined(RAWHOST_X86_CONVENTIONS)
#define RAWHOST_SLOT
#endif
// A string's length follows its pointer.
constexpr size_t kVariantLengthOffset = sizeof(void*);

// Interface parts of the component object, by their offset in pointers.
enum Part : int { kInitDone = 0, kLanguageExtender = 1, kLocale = 2, kUserLanguage = 3 };

// Slot numbers after the destructor slot(s), in declaration order.
enum InitDoneSlot : int { kInit, kSetMemManager, kGetInfo, kDone };
enum LanguageExtenderSlot : int {
    kRegisterExtensionAs,
    kGetNProps,
    kFindProp,
    kGetPropName,
    kGetPropVal,
    kSetPropVal,
    kIsPropReadable,
    kIsPropWritable,
    kGetNMethods,
    kFindMethod,
    kGetMethodName,
    kGetNParams,
    kGetParamDefValue,
    kHasRetVal,
    kCallAsProc,
    kCallAsFunc,
};
enum SingleSlot : int { kSetLocale = 0, kSetUserInterfaceLanguageCode = 0 };

enum VariantType : uint16_t {
    kEmpty = 0,
    kNull = 1,
    kInt16 = 2,
    kInt32 = 3,
    kDouble = 5,
    kBool = 11,
    kInt64 = 17,
    kString = 22
};

// One host variant record as raw bytes.
struct Variant {
    alignas(kVariantAlignment) unsigned char bytes[kVariantSize];

    Variant() { std::memset(bytes, 0, sizeof(bytes)); }
    uint16_t type() const;
    void setType(uint16_t type);
    int32_t int32() const;
    bool boolean() const;
    const uint16_t* stringPointer() const;
    uint32_t stringLength() const;
    std::u16string text() const;
};
static_assert(sizeof(Variant) == kVariantSize);

Variant StringArgument(const std::u16string& storage);
Variant Int32Argument(int32_t value);
Variant BoolArgument(bool value);
Variant DoubleArgument(double value);

// The host's memory manager as a raw one-pointer object with our own slot table. Components on
// several threads may share it.
class MemoryManager {
public:
    MemoryManager();
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* object() { return &raw_; }
    size_t allocations() const;
    size_t frees() const;
    HostULong lastSize() const;
    void Refuse(bool refuse);
    void Free(const void* block);
    // Runs on the allocating thread before each allocation is answered, as a host allocator that
    // blocks or calls back into the component would; an empty hook removes it. Set it only while
    // no call is running.
    void BeforeAlloc(std::function<void()> hook) { beforeAlloc_ = std::move(hook); }

private:
    static bool RAWHOST_SLOT Alloc(void* self, void** out, HostULong bytes);
    static void RAWHOST_SLOT FreeSlot(void* self, void** block);
    static MemoryManager* From(void* self);

    // What the driver sees: one pointer to the slot table, then our way back to this object.
    struct RawObject {
        void** vtable;
        MemoryManager* owner;
    } raw_{};
    std::vector<void*> table_;
    std::function<void()> beforeAlloc_;
    mutable std::mutex mutex_;
    std::vector<void*> live_;
    size_t allocations_ = 0;
    size_t frees_ = 0;
    HostULong lastSize_ = 0;
    bool refuse_ = false;
};

#if defined(RAWHOST_X86_CONVENTIONS)
// Calls `function` with `words` pushed as its stack arguments and `ecx` in ECX, from a few lines
// of assembly that note how far the stack pointer moved across the call: 0 when the callee
// popped its arguments (stdcall, thiscall), minus the argument bytes when it left them (cdecl).
// A compiled call would hide a wrong convention by restoring the stack pointer from its frame.
extern "C" uint32_t RawHostCall(const void* function, const uint32_t* words, uint32_t count,
                                uint32_t ecx, int32_t* stackShift);

template <typename T>
uint32_t StackWord(T value) {
    static_assert(sizeof(T) <= sizeof(uint32_t), "every host argument is one stack word");
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    } else {
        return static_cast<uint32_t>(value);
    }
}

template <typename Result>
Result FromEax(uint32_t eax) {
    if constexpr (std::is_void_v<Result>) {
        return;
    } else if constexpr (std::is_same_v<Result, bool>) {
        return (eax & 0xFFU) != 0;  // a bool comes back in AL alone
    } else if constexpr (std::is_pointer_v<Result>) {
        return reinterpret_cast<Result>(static_cast<uintptr_t>(eax));
    } else {
        return static_cast<Result>(eax);
    }
}

// Makes the call and fails the running test when the stack pointer moved other than by
// `expectedShift`, the mark of the convention the host uses for this call.
template <typename Result, typename... Args>
Result CallChecked(const void* function, int32_t expectedShift, uint32_t ecx, const char* what,
                   Args... args) {
    const uint32_t words[] = {StackWord(args)..., 0};
    int32_t shift = 0;
    const uint32_t eax =
        RawHostCall(function, words, static_cast<uint32_t>(sizeof...(Args)), ecx, &shift);
    EXPECT_EQ(shift, expectedShift) << what << " left the stack pointer off by " << shift
                                    << " bytes: a wrong calling convention";
    return FromEax<Result>(eax);
}
#endif

// One export resolved by name, called as the host calls it.
template <typename Result, typename... Args>
struct Export {
    const void* address = nullptr;
    const char* name = "";

    explicit operator bool() const { return address != nullptr; }
    Result operator()(Args... args) const {
#if defined(RAWHOST_X86_CONVENTIONS)
        // cdecl: the caller takes its arguments back off the stack.
        const auto argumentBytes = static_cast<int32_t>(sizeof...(Args) * sizeof(uint32_t));
        return CallChecked<Result>(address, -argumentBytes, 0, name, args...);
#else
        return reinterpret_cast<Result (*)(Args...)>(const_cast<void*>(address))(args...);
#endif
    }
};

// The five exports and slot calls on a component object.
struct Library {
    Export<HostLong, const uint16_t*, void**> GetClassObject;
    Export<HostLong, void**> DestroyObject;
    Export<const uint16_t*> GetClassNames;
    Export<int32_t> GetAttachType;
    Export<int32_t, int32_t> SetPlatformCapabilities;
    void* module = nullptr;

    // Loads the add-in library; empty `error` on success.
    static Library Load(std::string& error);
    // Lets go of the library as a host that unloads its add-in does.
    void Unload();
};

inline void* SlotFunction(void* partObject, int slot) {
    void** vtable = *static_cast<void***>(partObject);
    return vtable[slot];
}

template <typename Result, typename... Args>
Result CallSlot(void* component, Part part, int slot, Args... args) {
    void* partObject = static_cast<unsigned char*>(component) + part * sizeof(void*);
    void* function = SlotFunction(partObject, kDestructorSlots + slot);
#if defined(RAWHOST_X86_CONVENTIONS)
    // stdcall: `this` is the first stack argument and the callee pops everything.
    return CallChecked<Result>(function, 0, 0, "an interface slot", partObject, args...);
#else
    return reinterpret_cast<Result (*)(void*, Args...)>(function)(partObject, args...);
#endif
}

// Destroys the component through the destructor slot of its first part, as the host's own
// `delete` does; the Microsoft deleting destructor returns the object's address.
void DestroyThroughDestructorSlot(void* component);

inline const uint16_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const uint16_t*>(text.c_str());
}

}  // namespace rawhost

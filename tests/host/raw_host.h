#pragma once

// The host's side of the binary interface, written from the host's published layout only: raw
// vtable slots by number and variant fields by byte offset. Nothing here includes the driver's
// own declarations, so a layout mistake there cannot pass by agreeing with itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rawhost {

#if defined(_WIN32)
using HostLong = int32_t;
using HostULong = uint32_t;
constexpr int kDestructorSlots = 1;  // one deleting destructor
constexpr size_t kVariantSize = 48;
constexpr size_t kVariantTypeOffset = 44;
#else
using HostLong = long;
using HostULong = unsigned long;
constexpr int kDestructorSlots = 2;  // complete and deleting destructor
constexpr size_t kVariantSize = 64;
constexpr size_t kVariantTypeOffset = 60;
#endif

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
    alignas(8) unsigned char bytes[kVariantSize];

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
    static bool Alloc(void* self, void** out, HostULong bytes);
    static void FreeSlot(void* self, void** block);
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

// The five exports and slot calls on a component object.
struct Library {
    using GetClassObjectFn = HostLong (*)(const uint16_t*, void**);
    using DestroyObjectFn = HostLong (*)(void**);
    using GetClassNamesFn = const uint16_t* (*)();
    using GetAttachTypeFn = int32_t (*)();
    using SetPlatformCapabilitiesFn = int32_t (*)(int32_t);

    GetClassObjectFn GetClassObject = nullptr;
    DestroyObjectFn DestroyObject = nullptr;
    GetClassNamesFn GetClassNames = nullptr;
    GetAttachTypeFn GetAttachType = nullptr;
    SetPlatformCapabilitiesFn SetPlatformCapabilities = nullptr;
    void* module = nullptr;

    // Loads the add-in library; empty `error` on success.
    static Library Load(std::string& error);
    // Lets go of the library as a host that unloads its add-in does.
    void Unload();
};

template <typename Result, typename... Args>
Result CallSlot(void* component, Part part, int slot, Args... args) {
    auto* partObject = static_cast<unsigned char*>(component) + part * sizeof(void*);
    void** vtable = *reinterpret_cast<void***>(partObject);
    using Fn = Result (*)(void*, Args...);
    auto fn = reinterpret_cast<Fn>(vtable[kDestructorSlots + slot]);
    return fn(partObject, args...);
}

inline const uint16_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const uint16_t*>(text.c_str());
}

}  // namespace rawhost

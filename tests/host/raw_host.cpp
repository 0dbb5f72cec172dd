/*
 * Acts as the host towards the add-in library using raw memory alone: variant fields are copied in
 * and out at fixed byte offsets, and calls go through exports found by name or numbered vtable
 * slots. The memory manager hands out a small record whose first pointer is a slot table built
 * here; the component's calls come in through that table and find the C++ object by the owner
 * pointer behind it. A mutex guards the list of live blocks and the counters, so threads may
 * allocate at once. Text in a variant that came from this allocator stays readable only until its
 * block is freed or the manager is destroyed.
 */
#include "raw_host.h"

#include <algorithm>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace rawhost {

// Copied out with memcpy because reading the byte array through a uint16_t pointer would break the
// aliasing rules; the other fields are read the same way.
uint16_t Variant::type() const {
    uint16_t value;
    std::memcpy(&value, bytes + kVariantTypeOffset, sizeof(value));
    return value;
}

void Variant::setType(uint16_t value) { std::memcpy(bytes + kVariantTypeOffset, &value, 2); }

int32_t Variant::int32() const {
    int32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

bool Variant::boolean() const { return bytes[0] != 0; }

// Shares its bytes with int32() and boolean(), so the result means something only when type() is
// kString.
const uint16_t* Variant::stringPointer() const {
    const uint16_t* pointer;
    std::memcpy(&pointer, bytes, sizeof(pointer));
    return pointer;
}

uint32_t Variant::stringLength() const {
    uint32_t length;
    std::memcpy(&length, bytes + kVariantLengthOffset, sizeof(length));
    return length;
}

// A null pointer gives empty text whatever the length field says. The length counts 16-bit units
// and no terminator is looked for; the result is a copy, so it outlives the block it came from.
std::u16string Variant::text() const {
    const uint16_t* pointer = stringPointer();
    if (pointer == nullptr) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(pointer), stringLength());
}

// The variant borrows the characters: `storage` must stay alive and unchanged until the call is
// over, and a temporary would leave a dangling pointer. For u"ComPort" the length written is 7,
// without the terminator.
Variant StringArgument(const std::u16string& storage) {
    Variant variant;
    const uint16_t* pointer = Wide(storage);
    const auto length = static_cast<uint32_t>(storage.size());
    std::memcpy(variant.bytes, &pointer, sizeof(pointer));
    std::memcpy(variant.bytes + kVariantLengthOffset, &length, sizeof(length));
    variant.setType(kString);
    return variant;
}

Variant Int32Argument(int32_t value) {
    Variant variant;
    std::memcpy(variant.bytes, &value, sizeof(value));
    variant.setType(kInt32);
    return variant;
}

// One byte is enough, as the constructor has zeroed the rest.
Variant BoolArgument(bool value) {
    Variant variant;
    variant.bytes[0] = value ? 1 : 0;
    variant.setType(kBool);
    return variant;
}

Variant DoubleArgument(double value) {
    Variant variant;
    std::memcpy(variant.bytes, &value, sizeof(value));
    variant.setType(kDouble);
    return variant;
}

#if defined(RAWHOST_X86_CONVENTIONS)
// GCC takes thiscall on class members only, so the memory manager's destructor slot (`this` in
// ECX, the flags popped by the callee) is two instructions of assembly at the end of this file.
extern "C" void RawHostNoDestructor();
namespace {
void* NoDestructorSlot() { return reinterpret_cast<void*>(&RawHostNoDestructor); }
}  // namespace
#else
namespace {
// Does nothing, because the manager belongs to the test and a component must not be able to delete
// it.
void* NoDestructor(void* self, unsigned int) { return self; }
void* NoDestructorSlot() { return reinterpret_cast<void*>(&NoDestructor); }
}  // namespace
#endif

// The slot order is the binary contract: destructor slots first, then allocate, then free. With
// two destructor slots Alloc lands at index 2 and FreeSlot at 3; with one they land at 1 and 2.
MemoryManager::MemoryManager() {
    for (int i = 0; i < kDestructorSlots; ++i) {
        table_.push_back(NoDestructorSlot());
    }
    table_.push_back(reinterpret_cast<void*>(&MemoryManager::Alloc));
    table_.push_back(reinterpret_cast<void*>(&MemoryManager::FreeSlot));
    // Taken only after the last push_back, since growth of the vector would move the table and
    // leave this pointer stale.
    raw_.vtable = table_.data();
    raw_.owner = this;
}

// Releases what was never given back, so a test that leaves result strings unfreed does not leak
// them.
MemoryManager::~MemoryManager() {
    for (void* block : live_) std::free(block);
}

size_t MemoryManager::allocations() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return allocations_;
}

size_t MemoryManager::frees() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return frees_;
}

HostULong MemoryManager::lastSize() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return lastSize_;
}

void MemoryManager::Refuse(bool refuse) {
    const std::lock_guard<std::mutex> guard(mutex_);
    refuse_ = refuse;
}

// `self` is the address of raw_, not of the manager, so it has to be read as a RawObject first.
MemoryManager* MemoryManager::From(void* self) { return static_cast<RawObject*>(self)->owner; }

bool RAWHOST_SLOT MemoryManager::Alloc(void* self, void** out, HostULong bytes) {
    MemoryManager* manager = From(self);
    // Runs before the lock is taken: the hook may destroy the component, which may free blocks
    // through this same manager, and the mutex is not recursive. A refusal switched on by the hook
    // already applies to this request.
    if (manager->beforeAlloc_) manager->beforeAlloc_();
    const std::lock_guard<std::mutex> guard(manager->mutex_);
    // A refused request leaves `*out` and the counters as they were.
    if (manager->refuse_) return false;
    *out = std::malloc(bytes);
    manager->live_.push_back(*out);
    manager->lastSize_ = bytes;
    ++manager->allocations_;
    return true;
}

// Clears the caller's pointer even when the block was not a live one.
void RAWHOST_SLOT MemoryManager::FreeSlot(void* self, void** block) {
    MemoryManager* manager = From(self);
    manager->Free(*block);
    *block = nullptr;
}

// A pointer that is not in the live list is ignored and not counted, so frees() grows only for
// blocks handed out here and still held.
void MemoryManager::Free(const void* block) {
    const std::lock_guard<std::mutex> guard(mutex_);
    auto found = std::find(live_.begin(), live_.end(), block);
    if (found == live_.end()) return;
    std::free(*found);
    live_.erase(found);
    ++frees_;
}

// `error` is written only on failure, so the caller must pass it in empty. With a missing export
// the module stays set in the result, and Unload can still let go of it.
Library Library::Load(std::string& error) {
    Library library;
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(QUORIN_ADDIN_FILE_NAME);
    if (module == nullptr) {
        error = "LoadLibraryA failed: " + std::to_string(GetLastError());
        return library;
    }
    library.module = module;
    auto resolve = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
    };
#else
    void* module = dlopen(QUORIN_ADDIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = dlerror();
        return library;
    }
    library.module = module;
    auto resolve = [&](const char* name) { return dlsym(module, name); };
#endif
    // Generic because each export has its own signature type; the name is kept for the message of
    // a failed convention check.
    auto bind = [&](auto& entry, const char* name) {
        entry.address = resolve(name);
        entry.name = name;
    };
    bind(library.GetClassObject, "GetClassObject");
    bind(library.DestroyObject, "DestroyObject");
    bind(library.GetClassNames, "GetClassNames");
    bind(library.GetAttachType, "GetAttachType");
    bind(library.SetPlatformCapabilities, "SetPlatformCapabilities");
    if (!library.GetClassObject || !library.DestroyObject || !library.GetClassNames ||
        !library.GetAttachType || !library.SetPlatformCapabilities) {
        error = "an export is missing";
    }
    return library;
}

// Slot numbers here count from the start of the table, whereas CallSlot adds kDestructorSlots to
// skip these entries.
void DestroyThroughDestructorSlot(void* component) {
#if defined(_WIN32)
    // Asks the deleting destructor to release the storage as well as run the destructor.
    constexpr unsigned int kDeleteFlag = 1;
#if defined(RAWHOST_X86_CONVENTIONS)
    // thiscall: `this` in ECX, the flags on the stack, popped by the callee.
    void* returned = CallChecked<void*>(SlotFunction(component, 0), 0, StackWord(component),
                                        "the destructor slot", kDeleteFlag);
#else
    using DeletingDestructor = void* (*)(void*, unsigned int);
    void* returned =
        reinterpret_cast<DeletingDestructor>(SlotFunction(component, 0))(component, kDeleteFlag);
#endif
    EXPECT_EQ(returned, component);
#else
    // The Itanium deleting destructor is the second of the two destructor slots.
    reinterpret_cast<void (*)(void*)>(SlotFunction(component, 1))(component);
#endif
}

#if defined(RAWHOST_X86_CONVENTIONS)
// cdecl on 32-bit Windows, so the symbol carries MinGW's leading underscore.
asm(R"(
    .text
    .globl _RawHostCall
_RawHostCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %ebx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl 20(%ebp), %ecx
    call *8(%ebp)
    movl %esp, %ecx
    subl %ebx, %ecx
    movl 24(%ebp), %edx
    movl %ecx, (%edx)
    movl %ebx, %esp
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .globl _RawHostNoDestructor
_RawHostNoDestructor:
    movl %ecx, %eax
    ret $4
)");
#endif

// Gives back the one reference Load took. Resetting the whole object clears the export addresses,
// which may no longer point at mapped code, and makes a second call do nothing.
void Library::Unload() {
    if (module == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
    *this = Library();
}

}  // namespace rawhost

// Keeps the Linux library, and quorin-host beside it, loadable on every system with glibc 2.17 or
// later (the tool takes glibc_floor_program.cpp as well). The C++ runtime is
// linked in statically, and was built against a newer glibc: a few of its references (and of
// GCC's headers) bind to symbol versions that older systems lack. Each is redirected here with
// the linker's --wrap to a symbol those systems have, or given its old meaning locally.

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/posix/glibc_base_version.h"
#include "platform/posix/system_random.h"

extern "C" {

// Old glibc versions of the thread functions; on glibc before 2.34 they live in libpthread,
// which the library therefore names as a dependency.
int quorin_pthread_once_base(pthread_once_t* once, void (*init)());
int quorin_pthread_key_create_base(pthread_key_t* key, void (*destroy)(void*));
__asm__(".symver quorin_pthread_once_base, pthread_once@" QUORIN_GLIBC_BASE);
__asm__(".symver quorin_pthread_key_create_base, __pthread_key_create@" QUORIN_GLIBC_BASE);

int __wrap_pthread_once(pthread_once_t* once, void (*init)()) {
    return quorin_pthread_once_base(once, init);
}

int __wrap___pthread_key_create(pthread_key_t* key, void (*destroy)(void*)) {
    return quorin_pthread_key_create_base(key, destroy);
}

// glibc 2.36's source of random bytes, which the XML parser linked into the library calls to draw
// its hash salt when it was given none. Every parser is given one, so this runs only should that
// ever change; it draws from the same source. Defined here, the parser's reference binds to it
// inside the library.
void arc4random_buf(void* buffer, size_t size) {
    quorin::platform::FillWithSystemRandom(std::span(static_cast<std::byte*>(buffer), size));
}

// glibc 2.32 tells single-threaded processes apart so reference counts may skip atomic
// instructions; zero keeps them atomic always, which is what older systems did.
char __libc_single_threaded = 0;

// glibc 2.35's lookup of the unwinding tables around a code address, which GCC's unwinder calls
// for every frame of a thrown exception. The same answer comes from walking the loaded objects'
// program headers, as the unwinder did before glibc had the call.
namespace {

#if DLFO_STRUCT_HAS_EH_DBASE
// On i386 the unwinder also takes the base of data-relative encodings from the answer and hands
// it to the personality routine with every frame: the object's global offset table, which its
// dynamic section names (DT_PLTGOT). The loader has relocated that entry in place, so it is the
// address itself, as the unwinder's own walk of the program headers reads it.
void* DataRelativeBase(const ElfW(Dyn) * dynamic) {
    if (dynamic == nullptr) return nullptr;
    for (; dynamic->d_tag != DT_NULL; ++dynamic) {
        if (dynamic->d_tag == DT_PLTGOT) return reinterpret_cast<void*>(dynamic->d_un.d_ptr);
    }
    return nullptr;
}
#endif

struct FrameSearch {
    uintptr_t address;
    dl_find_object* result;
    bool found;
};

int VisitLoadedObject(dl_phdr_info* object, size_t, void* data) {
    auto* search = static_cast<FrameSearch*>(data);
    uintptr_t start = UINTPTR_MAX;
    uintptr_t end = 0;
    bool contains = false;
    const void* unwindTables = nullptr;
    [[maybe_unused]] const ElfW(Dyn)* dynamic = nullptr;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object->dlpi_phdr[i];
        const uintptr_t segment = object->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD) {
            start = std::min(start, segment);
            end = std::max(end, segment + header.p_memsz);
            if (search->address >= segment && search->address < segment + header.p_memsz) {
                contains = true;
            }
        } else if (header.p_type == PT_GNU_EH_FRAME) {
            unwindTables = reinterpret_cast<const void*>(segment);
        } else if (header.p_type == PT_DYNAMIC) {
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(segment);
        }
    }
    if (!contains) return 0;
    search->result->dlfo_flags = 0;
    search->result->dlfo_map_start = reinterpret_cast<void*>(start);
    search->result->dlfo_map_end = reinterpret_cast<void*>(end);
    search->result->dlfo_link_map = nullptr;
    search->result->dlfo_eh_frame = const_cast<void*>(unwindTables);
#if DLFO_STRUCT_HAS_EH_DBASE
    search->result->dlfo_eh_dbase = DataRelativeBase(dynamic);
#endif
    search->found = true;
    return 1;
}

}  // namespace

int __wrap__dl_find_object(void* address, dl_find_object* result) {
    FrameSearch search{reinterpret_cast<uintptr_t>(address), result, false};
    dl_iterate_phdr(&VisitLoadedObject, &search);
    return search.found ? 0 : -1;
}

}  // extern "C"

// The library's own lookup of the unwinding tables around a code address, which replaces glibc
// 2.35's _dl_find_object for GCC's unwinder (src/platform/posix/glibc_floor.cpp). This program is
// linked as the library is, its C++ runtime and unwinder inside and every call of the unwinder's
// to _dl_find_object bound to the replacement, which is compiled in under another name so that
// the calls can be counted and the answers set beside glibc's own (this machine's glibc has it).

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" {
// The replacement, renamed when this program is built.
int quorin_replaced_dl_find_object(void* address, dl_find_object* result);
// glibc's own, which the linker's --wrap leaves reachable under this name.
int __real__dl_find_object(void* address, dl_find_object* result);
}

namespace {

std::atomic<int> unwinderLookups{0};
std::atomic<int> unwinderAnswersLikeGlibc{0};

#if DLFO_STRUCT_HAS_EH_DBASE
// The base of data-relative encodings that the unwinder's walk of the program headers (the one
// this lookup replaces) gives on i386: the object's global offset table, read here through the
// object's link map rather than its program headers. glibc 2.36's own answer is the address of
// the DT_PLTGOT entry in the dynamic section instead, so it is no reference for this field.
void* GlobalOffsetTable(const link_map* object) {
    for (const ElfW(Dyn)* entry = object->l_ld; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_PLTGOT) return reinterpret_cast<void*>(entry->d_un.d_ptr);
    }
    return nullptr;
}
#endif

bool SameUnwindingAnswer(const dl_find_object& ours, const dl_find_object& glibc) {
    bool same = ours.dlfo_eh_frame == glibc.dlfo_eh_frame;
#if DLFO_STRUCT_HAS_EH_DBASE
    same = same && ours.dlfo_eh_dbase == GlobalOffsetTable(glibc.dlfo_link_map);
#endif
    return same;
}

}  // namespace

// Every lookup the unwinder makes while an exception of this program is thrown.
extern "C" int __wrap__dl_find_object(void* address, dl_find_object* result) {
    ++unwinderLookups;
    const int found = quorin_replaced_dl_find_object(address, result);
    dl_find_object glibc{};
    if (found == __real__dl_find_object(address, &glibc) &&
        (found != 0 || SameUnwindingAnswer(*result, glibc))) {
        ++unwinderAnswersLikeGlibc;
    }
    return found;
}

namespace {

[[gnu::noinline]] void ThrowFromHere(const std::string& what) { throw std::runtime_error(what); }

void* CodeOf(void (*function)(const std::string&)) { return reinterpret_cast<void*>(function); }

TEST(FrameLookup, AnswersForCodeAsGlibcDoes) {
    void* library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    void* const addresses[] = {CodeOf(&ThrowFromHere), dlsym(library, "malloc"),
                               dlsym(library, "qsort")};
    dlclose(library);
    for (void* address : addresses) {
        ASSERT_NE(address, nullptr);
        dl_find_object ours{};
        dl_find_object glibc{};
        ASSERT_EQ(quorin_replaced_dl_find_object(address, &ours), 0);
        ASSERT_EQ(__real__dl_find_object(address, &glibc), 0);
        EXPECT_NE(ours.dlfo_eh_frame, nullptr);
        EXPECT_EQ(ours.dlfo_eh_frame, glibc.dlfo_eh_frame);
#if DLFO_STRUCT_HAS_EH_DBASE
        // The base of data-relative encodings, which the unwinder hands to the personality
        // routine with every frame: the object's global offset table.
        EXPECT_NE(ours.dlfo_eh_dbase, nullptr);
        EXPECT_EQ(ours.dlfo_eh_dbase, GlobalOffsetTable(glibc.dlfo_link_map));
#endif
        // The unwinder reads no more of the object's range than that it holds the address; the
        // replacement gives the span of the object's segments, which starts where glibc's does
        // or within its first page (glibc's own span is its mapping, on AArch64 under qemu only
        // the first segment).
        const auto addressValue = reinterpret_cast<uintptr_t>(address);
        EXPECT_LE(reinterpret_cast<uintptr_t>(glibc.dlfo_map_start),
                  reinterpret_cast<uintptr_t>(ours.dlfo_map_start));
        EXPECT_LE(reinterpret_cast<uintptr_t>(ours.dlfo_map_start), addressValue);
        EXPECT_LT(addressValue, reinterpret_cast<uintptr_t>(ours.dlfo_map_end));
    }
}

TEST(FrameLookup, FindsNothingWhereNoObjectIs) {
    int onTheStack = 0;
    dl_find_object ours{};
    dl_find_object glibc{};
    EXPECT_EQ(quorin_replaced_dl_find_object(&onTheStack, &ours), -1);
    EXPECT_EQ(__real__dl_find_object(&onTheStack, &glibc), -1);
}

TEST(FrameLookup, AnExceptionIsThrownAndCaughtThroughTheReplacement) {
    const int lookupsBefore = unwinderLookups.load();
    const int likeGlibcBefore = unwinderAnswersLikeGlibc.load();
    std::string caught;
    try {
        ThrowFromHere("through the replaced lookup");
    } catch (const std::runtime_error& error) {
        caught = error.what();
    }
    EXPECT_EQ(caught, "through the replaced lookup");
    const int lookups = unwinderLookups.load() - lookupsBefore;
    EXPECT_GT(lookups, 0) << "the unwinder did not call the replacement";
    EXPECT_EQ(unwinderAnswersLikeGlibc.load() - likeGlibcBefore, lookups);
}

}  // namespace

// The rest of the glibc 2.17 floor for a program, quorin-host, beside glibc_floor.cpp, which the
// program takes too. A program meets glibc in places a library does not: its start files, built
// against this machine's glibc, call the 2.34 entry point, and the calls this machine's headers
// make of the loader's functions, of the stat family and of glob bind to versions older systems
// lack. Each is redirected here with the linker's --wrap to the version every glibc of the
// architecture has. None of this goes into the add-in library.

#include <dlfcn.h>
#include <glob.h>
#include <pthread.h>
#include <sys/stat.h>

#include "platform/posix/glibc_base_version.h"

extern "C" {

// i386's first dlopen (2.0) took a mode naming neither RTLD_LAZY nor RTLD_NOW as lazy, where
// today's refuses it; 2.1's is today's.
#if defined(__i386__)
#define QUORIN_GLIBC_DLOPEN "GLIBC_2.1"
#else
#define QUORIN_GLIBC_DLOPEN QUORIN_GLIBC_BASE
#endif

// i386's first pthread_create (2.0) reads the shorter thread attributes of its time, without the
// stack and guard sizes; 2.1's is today's.
#if defined(__i386__)
#define QUORIN_GLIBC_PTHREAD_CREATE "GLIBC_2.1"
#else
#define QUORIN_GLIBC_PTHREAD_CREATE QUORIN_GLIBC_BASE
#endif

// The layout of struct stat the old entry points of the stat family are asked for: the one of
// this machine's headers, which the callers pass, as the headers before glibc 2.33 named it
// (_STAT_VER).
#if defined(__x86_64__)
#define QUORIN_STAT_LAYOUT 1
#elif defined(__i386__)
#define QUORIN_STAT_LAYOUT 3
#elif defined(__aarch64__)
#define QUORIN_STAT_LAYOUT 0
#else
#error "the layout number of struct stat of this architecture is not known here"
#endif

// __fxstatat came in glibc 2.4 on the two x86 architectures; AArch64's glibc had it from its
// first version.
#if defined(__aarch64__)
#define QUORIN_GLIBC_FXSTATAT QUORIN_GLIBC_BASE
#else
#define QUORIN_GLIBC_FXSTATAT "GLIBC_2.4"
#endif

using ProgramMain = int (*)(int, char**, char**);
using ProgramInit = void (*)(int, char**, char**);

int quorin_libc_start_main_base(ProgramMain main, int argc, char** argv, ProgramInit init,
                                void (*fini)(), void (*loaderFini)(), void* stackEnd);
int quorin_pthread_create_base(pthread_t* thread, const pthread_attr_t* attributes,
                               void* (*start)(void*), void* argument);
int quorin_pthread_join_base(pthread_t thread, void** result);
void* quorin_dlopen_base(const char* file, int mode);
void* quorin_dlsym_base(void* handle, const char* name);
int quorin_dlclose_base(void* handle);
char* quorin_dlerror_base();
int quorin_xstat_base(int layout, const char* path, struct stat* about);
int quorin_fxstat_base(int layout, int fd, struct stat* about);
int quorin_fxstatat_base(int layout, int folder, const char* path, struct stat* about, int flags);
int quorin_glob_base(const char* pattern, int flags, int (*onError)(const char*, int),
                     glob_t* found);
__asm__(".symver quorin_libc_start_main_base, __libc_start_main@" QUORIN_GLIBC_BASE);
__asm__(".symver quorin_pthread_create_base, pthread_create@" QUORIN_GLIBC_PTHREAD_CREATE);
__asm__(".symver quorin_pthread_join_base, pthread_join@" QUORIN_GLIBC_BASE);
__asm__(".symver quorin_dlopen_base, dlopen@" QUORIN_GLIBC_DLOPEN);
__asm__(".symver quorin_dlsym_base, dlsym@" QUORIN_GLIBC_BASE);
__asm__(".symver quorin_dlclose_base, dlclose@" QUORIN_GLIBC_BASE);
__asm__(".symver quorin_dlerror_base, dlerror@" QUORIN_GLIBC_BASE);
__asm__(".symver quorin_xstat_base, __xstat@" QUORIN_GLIBC_BASE);
__asm__(".symver quorin_fxstat_base, __fxstat@" QUORIN_GLIBC_BASE);
__asm__(".symver quorin_fxstatat_base, __fxstatat@" QUORIN_GLIBC_FXSTATAT);
__asm__(".symver quorin_glob_base, glob@" QUORIN_GLIBC_BASE);

// The program's constructors, as the linker gathers them, and its DT_INIT function from crti.
extern ProgramInit __init_array_start[] __attribute__((visibility("hidden")));
extern ProgramInit __init_array_end[] __attribute__((visibility("hidden")));
void _init();

namespace {

// Before glibc 2.34 the program ran its own constructors: its start files handed
// __libc_start_main a function that did, and neither the loader nor the C library ran them
// otherwise. Today's start files hand over none, as glibc 2.34 finds the constructors itself.
// This is that function, as glibc 2.17's was; glibc 2.34 and later, given one, call it instead
// of finding them, so they run once on every system. The loader runs the pre-constructors
// (.preinit_array) itself, on every system.
void RunProgramConstructors(int argc, char** argv, char** environment) {
    _init();
    for (ProgramInit* run = __init_array_start; run != __init_array_end; ++run) {
        (*run)(argc, argv, environment);
    }
}

}  // namespace

// The destructors need nothing: the loader runs them on exit on every system.
int __wrap___libc_start_main(ProgramMain main, int argc, char** argv, ProgramInit, void (*fini)(),
                             void (*loaderFini)(), void* stackEnd) {
    return quorin_libc_start_main_base(main, argc, argv, &RunProgramConstructors, fini, loaderFini,
                                       stackEnd);
}

// glibc 2.34 moved pthread_create and pthread_join (the tool's diagnostics start and wait for
// their workers with them) from libpthread into the C library, as it did the two pinned in
// glibc_floor.cpp, and versioned them anew; the old versions are the same functions.
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*start)(void*), void* argument) {
    return quorin_pthread_create_base(thread, attributes, start, argument);
}
int __wrap_pthread_join(pthread_t thread, void** result) {
    return quorin_pthread_join_base(thread, result);
}

// glibc 2.34 moved the loader's functions from libdl into the C library and versioned them anew;
// the old versions are the same functions, in libdl before 2.34, which the tool therefore names
// as a dependency.
void* __wrap_dlopen(const char* file, int mode) { return quorin_dlopen_base(file, mode); }
void* __wrap_dlsym(void* handle, const char* name) { return quorin_dlsym_base(handle, name); }
int __wrap_dlclose(void* handle) { return quorin_dlclose_base(handle); }
char* __wrap_dlerror() { return quorin_dlerror_base(); }

// Before glibc 2.33 stat, fstat and fstatat were inline functions of the headers calling these
// entry points, which take the layout of struct stat the caller expects.
int __wrap_stat(const char* path, struct stat* about) {
    return quorin_xstat_base(QUORIN_STAT_LAYOUT, path, about);
}
int __wrap_fstat(int fd, struct stat* about) {
    return quorin_fxstat_base(QUORIN_STAT_LAYOUT, fd, about);
}
int __wrap_fstatat(int folder, const char* path, struct stat* about, int flags) {
    return quorin_fxstatat_base(QUORIN_STAT_LAYOUT, folder, path, about, flags);
}

// glibc 2.27's glob differs from the first in also matching symbolic links that point nowhere;
// the tool lists serial devices with it, for which such a link is no port either way.
int __wrap_glob(const char* pattern, int flags, int (*onError)(const char*, int), glob_t* found) {
    return quorin_glob_base(pattern, flags, onError, found);
}

}  // extern "C"

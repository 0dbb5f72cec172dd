// Linked into the Windows library only.
//
// The POSIX-threads runtime that MinGW links statically into this library takes a thread-local
// storage index and some heap memory every time the library is loaded, and gives neither back when
// it is unloaded: a host that reloads its add-ins runs out of indexes after about a thousand loads,
// and the runtime then aborts the host's process. So the library pins itself on its first load;
// the host's later loads and unloads only count references, and the runtime is set up once.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        HMODULE pinned = nullptr;
        // A library that could not be pinned still works; it only keeps the runtime's leak.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(instance), &pinned);
    }
    return TRUE;
}

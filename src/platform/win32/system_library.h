#pragma once

// Windows only: the loader of the system DLLs the add-in resolves at run time.

#include <windows.h>

namespace quorin::platform {

// The three Windows calls the loader is made of, so that a test can refuse each one as an old or
// broken system would. Each returns what the Windows call returns and, when that is a failure,
// puts the system's code (GetLastError) in `error`.
class SystemLibraryCalls {
public:
    // LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32).
    virtual HMODULE LoadFromSystemFolder(const wchar_t* name, DWORD& error) = 0;
    // GetSystemDirectoryW(buffer, size).
    virtual UINT GetSystemFolder(wchar_t* buffer, UINT size, DWORD& error) = 0;
    // LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) of an absolute path.
    virtual HMODULE LoadByFullPath(const wchar_t* path, DWORD& error) = 0;

protected:
    ~SystemLibraryCalls() = default;
};

// The calls as Windows makes them.
SystemLibraryCalls& WindowsLibraryCalls();

// A loaded system DLL, or, with no module, the system's code of the refusal.
struct SystemLibrary {
    HMODULE module = nullptr;
    DWORD error = ERROR_SUCCESS;
};

// Loads a DLL of Windows, by its file name, from the system folder and nowhere else, so a DLL of
// the same name in the host's folder or the current folder is never loaded in its place.
SystemLibrary LoadSystemLibrary(const wchar_t* name,
                                SystemLibraryCalls& calls = WindowsLibraryCalls());

}  // namespace quorin::platform

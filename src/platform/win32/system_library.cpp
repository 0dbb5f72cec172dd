#include "platform/win32/system_library.h"

#include <string>

namespace quorin::platform {

namespace {

class WindowsSystemLibraryCalls final : public SystemLibraryCalls {
public:
    HMODULE LoadFromSystemFolder(const wchar_t* name, DWORD& error) override {
        HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) error = GetLastError();
        return module;
    }

    UINT GetSystemFolder(wchar_t* buffer, UINT size, DWORD& error) override {
        const UINT length = GetSystemDirectoryW(buffer, size);
        if (length == 0) error = GetLastError();
        return length;
    }

    // With an absolute path this flag makes the loader look for the DLL's own dependencies in
    // the DLL's folder, the system folder, where the standard order would look in the host's
    // folder first and could pick up a planted DLL of a dependency's name there.
    HMODULE LoadByFullPath(const wchar_t* path, DWORD& error) override {
        HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module == nullptr) error = GetLastError();
        return module;
    }
};

}  // namespace

SystemLibraryCalls& WindowsLibraryCalls() {
    static WindowsSystemLibraryCalls calls;
    return calls;
}

SystemLibrary LoadSystemLibrary(const wchar_t* name, SystemLibraryCalls& calls) {
    SystemLibrary library;
    library.module = calls.LoadFromSystemFolder(name, library.error);
    // Windows 7 without the loader update KB2533623 knows no LOAD_LIBRARY_SEARCH_* flag and
    // refuses it as an invalid parameter; only then is the DLL named by its full path. Any other
    // refusal (no such DLL, access denied) is the system's answer and stays the failure.
    if (library.module != nullptr || library.error != ERROR_INVALID_PARAMETER) return library;

    // A 32-bit process asking for the system folder gets System32 too, which the system's file
    // redirection turns into SysWOW64, the folder of its 32-bit DLLs.
    library.error = ERROR_SUCCESS;
    wchar_t folder[MAX_PATH];
    const UINT folderLength = calls.GetSystemFolder(folder, MAX_PATH, library.error);
    if (folderLength == 0) return library;
    // A folder that does not fit comes back as the size it needs: the path would not fit either.
    if (folderLength >= MAX_PATH) {
        library.error = ERROR_FILENAME_EXCED_RANGE;
        return library;
    }
    std::wstring path(folder, folderLength);
    // The folder ends in a backslash only when it is the root of a drive.
    if (path.back() != L'\\') path += L'\\';
    path += name;
    if (path.size() >= MAX_PATH) {
        library.error = ERROR_FILENAME_EXCED_RANGE;
        return library;
    }
    library.module = calls.LoadByFullPath(path.c_str(), library.error);
    return library;
}

}  // namespace quorin::platform

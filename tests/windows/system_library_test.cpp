// The loader of Windows' own DLLs: from the system folder only, on a Windows 7 without the loader
// update too.

#include "platform/win32/system_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::platform {
namespace {

// Two different made-up handles, so the module in a result tells which of the two loading calls
// supplied it. No DLL stands behind them, so they must not reach FreeLibrary or GetProcAddress.
const HMODULE kModuleFoundBySearch = reinterpret_cast<HMODULE>(0x10000);
const HMODULE kModuleLoadedByPath = reinterpret_cast<HMODULE>(0x20000);
// Marks a scripted loading call that succeeds. It equals ERROR_SUCCESS, so a refusal has to be
// scripted with some other code.
constexpr DWORD kLoaded = ERROR_SUCCESS;

// What the three Windows calls answer in one case, with every call written down as it was made.
class ScriptedLibraryCalls final : public SystemLibraryCalls {
public:
    DWORD searchError = kLoaded;
    std::wstring folder;
    DWORD folderError = ERROR_SUCCESS;  // GetSystemDirectoryW fails with it when not 0
    DWORD pathError = kLoaded;
    std::vector<std::wstring> calls;

    // On success `error` is left untouched, so the ERROR_SUCCESS expected in the table cannot come
    // from this call. Only a refusal writes the code.
    HMODULE LoadFromSystemFolder(const wchar_t* name, DWORD& error) override {
        calls.push_back(L"search system folder: " + std::wstring(name));
        if (searchError == kLoaded) return kModuleFoundBySearch;
        error = searchError;
        return nullptr;
    }

    // Gives back 0 for a failure, a count without the terminator for success, and a count with the
    // terminator when the buffer is too small.
    UINT GetSystemFolder(wchar_t* buffer, UINT size, DWORD& error) override {
        calls.push_back(L"system folder");
        if (folderError != ERROR_SUCCESS) {
            error = folderError;
            return 0;
        }
        // As GetSystemDirectoryW: a buffer too small gets nothing and the size it needs back.
        const auto length = static_cast<UINT>(folder.size());
        // The 300-character folder answers 301 to a buffer of 300 or fewer and writes nothing. A
        // result not below `size` is therefore how the caller recognises a folder that did not
        // fit.
        if (length + 1 > size) return length + 1;
        folder.copy(buffer, length);
        // wstring::copy writes no terminator, so it is added here; the check above has kept one
        // element free for it.
        buffer[length] = L'\0';
        return length;
    }

    HMODULE LoadByFullPath(const wchar_t* path, DWORD& error) override {
        calls.push_back(L"full path: " + std::wstring(path));
        if (pathError == kLoaded) return kModuleLoadedByPath;
        error = pathError;
        return nullptr;
    }
};

TEST(SystemLibrary, NamesTheSystemFolderOnlyWhenTheSearchFlagIsRefusedAndKeepsEveryOtherRefusal) {
    const std::wstring kWindows7Folder = L"C:\\Windows\\system32";
    // These expected entries must match, letter for letter, what ScriptedLibraryCalls writes into
    // its log, prefixes included.
    const std::wstring kSearch = L"search system folder: xmllite.dll";
    const std::wstring kFolder = L"system folder";
    const std::wstring kFullPath = L"full path: C:\\Windows\\system32\\xmllite.dll";
    // 250 characters fit in a path, but not with "\xmllite.dll" after them; 300 do not fit at all.
    const std::wstring kLongFolder = L"C:\\" + std::wstring(247, L'w');
    // The lengths are 3 + 247 = 250 and 3 + 297 = 300, against a MAX_PATH of 260. Adding the 12
    // characters of "\xmllite.dll" to the first gives 262, so it fails only once the name is
    // joined on, while the second is already too long alone.
    const std::wstring kTooLongFolder = L"C:\\" + std::wstring(297, L'w');

    // The fields from `searchError` to `pathError` are the script, without `calls` among them;
    // `calls`, `module` and `error` are what must come out.
    struct Case {
        const char* what;
        DWORD searchError;
        std::wstring folder;
        DWORD folderError;
        DWORD pathError;
        std::vector<std::wstring> calls;
        HMODULE module;
        DWORD error;
    };
    // Only ERROR_INVALID_PARAMETER from the search leads on to the folder and the full path; the
    // rows with another refusal expect the search alone and its code unchanged. The "D:\" row
    // checks that a folder already ending in a backslash gets no second one. In both rows with an
    // overlong folder no full path may be tried.
    const Case cases[] = {
        {"a loader that knows the flag",
         kLoaded,
         kWindows7Folder,
         0,
         kLoaded,
         {kSearch},
         kModuleFoundBySearch,
         ERROR_SUCCESS},
        {"Windows 7 without the loader update",
         ERROR_INVALID_PARAMETER,
         kWindows7Folder,
         0,
         kLoaded,
         {kSearch, kFolder, kFullPath},
         kModuleLoadedByPath,
         ERROR_SUCCESS},
        {"a system folder at the root of a drive",
         ERROR_INVALID_PARAMETER,
         L"D:\\",
         0,
         kLoaded,
         {kSearch, kFolder, L"full path: D:\\xmllite.dll"},
         kModuleLoadedByPath,
         ERROR_SUCCESS},
        {"no such DLL",
         ERROR_MOD_NOT_FOUND,
         kWindows7Folder,
         0,
         kLoaded,
         {kSearch},
         nullptr,
         ERROR_MOD_NOT_FOUND},
        {"access denied",
         ERROR_ACCESS_DENIED,
         kWindows7Folder,
         0,
         kLoaded,
         {kSearch},
         nullptr,
         ERROR_ACCESS_DENIED},
        {"the full path refused",
         ERROR_INVALID_PARAMETER,
         kWindows7Folder,
         0,
         ERROR_MOD_NOT_FOUND,
         {kSearch, kFolder, kFullPath},
         nullptr,
         ERROR_MOD_NOT_FOUND},
        {"the full path refused as an invalid parameter too",
         ERROR_INVALID_PARAMETER,
         kWindows7Folder,
         0,
         ERROR_INVALID_PARAMETER,
         {kSearch, kFolder, kFullPath},
         nullptr,
         ERROR_INVALID_PARAMETER},
        {"no system folder",
         ERROR_INVALID_PARAMETER,
         L"",
         ERROR_NOT_ENOUGH_MEMORY,
         kLoaded,
         {kSearch, kFolder},
         nullptr,
         ERROR_NOT_ENOUGH_MEMORY},
        {"a system folder longer than a path",
         ERROR_INVALID_PARAMETER,
         kTooLongFolder,
         0,
         kLoaded,
         {kSearch, kFolder},
         nullptr,
         ERROR_FILENAME_EXCED_RANGE},
        {"a system folder that leaves no room for the name",
         ERROR_INVALID_PARAMETER,
         kLongFolder,
         0,
         kLoaded,
         {kSearch, kFolder},
         nullptr,
         ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the log starts empty and no answer carries over from the row
        // before.
        ScriptedLibraryCalls calls;
        calls.searchError = c.searchError;
        calls.folder = c.folder;
        calls.folderError = c.folderError;
        calls.pathError = c.pathError;

        const SystemLibrary library = LoadSystemLibrary(L"xmllite.dll", calls);

        // Comparing the whole list checks the order as well, and that no further call followed the
        // last one expected.
        EXPECT_EQ(calls.calls, c.calls);
        EXPECT_EQ(library.module, c.module);
        EXPECT_EQ(library.error, c.error);
    }
}

// Windows' own calls, with the search of the system folder refused as Windows 7 without the
// loader update refuses it.
class LoaderWithoutUpdate final : public SystemLibraryCalls {
public:
    // Holds only the paths asked of LoadByFullPath; the other two calls leave no trace here.
    std::vector<std::wstring> paths;

    HMODULE LoadFromSystemFolder(const wchar_t*, DWORD& error) override {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    UINT GetSystemFolder(wchar_t* buffer, UINT size, DWORD& error) override {
        return WindowsLibraryCalls().GetSystemFolder(buffer, size, error);
    }
    HMODULE LoadByFullPath(const wchar_t* path, DWORD& error) override {
        paths.emplace_back(path);
        return WindowsLibraryCalls().LoadByFullPath(path, error);
    }
};

// GetSystemDirectoryW gives 0 on failure and the needed size, terminator included, when the buffer
// is too small. Both end as an empty string, which the test below rejects before using it.
std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// A failed GetModuleFileNameW gives length 0 and so an empty string, which then fails the path
// comparison instead of passing unnoticed.
std::wstring ModuleFile(HMODULE module) {
    wchar_t file[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, file, MAX_PATH);
    return std::wstring(file, length);
}

TEST(SystemLibrary, TheFullPathLoadsTheReaderAndTheStreamFromTheSystemFolder) {
    const std::wstring folder = SystemFolder();
    ASSERT_FALSE(folder.empty());
    struct Case {
        const wchar_t* name;
        const char* function;  // a name, or an ordinal made with MAKEINTRESOURCEA
    };
    const Case cases[] = {
        {L"xmllite.dll", "CreateXmlReader"},
        {L"shlwapi.dll", MAKEINTRESOURCEA(12)},  // the memory stream
    };
    for (const Case& c : cases) {
        // Narrows the name one character at a time, which is right only because the names in the
        // table are ASCII.
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        LoaderWithoutUpdate calls;

        const SystemLibrary library = LoadSystemLibrary(c.name, calls);

        ASSERT_NE(library.module, nullptr) << "error " << library.error;
        const std::wstring path = folder + L"\\" + c.name;
        // Exactly one path is expected, so a second attempt under another path would fail here
        // too.
        EXPECT_EQ(calls.paths, std::vector<std::wstring>{path});
        // The comparison ignores case (TRUE), since Windows may report the same file with
        // different capitals; -1 means that each string runs to its terminator.
        EXPECT_EQ(
            CompareStringOrdinal(ModuleFile(library.module).c_str(), -1, path.c_str(), -1, TRUE),
            CSTR_EQUAL)
            << "loaded from " << ModuleFile(library.module);
        // For the ordinal case `function` is the number 12 held in a pointer, not text, so it must
        // not be printed or read as a string.
        EXPECT_NE(GetProcAddress(library.module, c.function), nullptr);
        // Gives back the reference taken by the load. It has to come last, as the path and export
        // checks above need the module still loaded.
        FreeLibrary(library.module);
    }
}

}  // namespace
}  // namespace quorin::platform

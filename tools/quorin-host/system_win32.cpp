/*
 * Gives the tool its system calls on Windows: loading the add-in library, reading files and
 * folders, writing output, ending on Ctrl+C, and finding and opening COM ports. Text is UTF-8 in
 * the functions the rest of the tool calls and UTF-16 towards the system, with Widen and Narrow
 * converting at the border. wmain converts the arguments the same way and hands them to RunHost.
 * Failures save GetLastError before another system call can replace it. ExitOnInterruption stores
 * the message and status that the console handler later reads on another thread.
 */
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "host_main.h"
#include "host_system.h"
#include "line/line_opener.h"

namespace quorin::hostcli {

namespace {

// Called twice: the first call only measures, the second fills the string. Empty text is returned
// early because MultiByteToWideChar treats a length of 0 as an error. With flags 0, bytes that are
// not valid UTF-8 become replacement characters and do not stop the conversion.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// `size` counts UTF-16 units and no terminating zero is needed, so a caller can convert just the
// front part of a longer text, as ExecutableDirectory does.
std::string Narrow(const wchar_t* text, size_t size) {
    if (size == 0) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

// On an English system code 5 gives "Windows 5: Access is denied."; a code the system has no
// message for gives just "Windows" and the number.
std::string DescribeWindowsError(DWORD code) {
    std::string text = "Windows " + std::to_string(code);
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `message`,
    // hence the cast of a pointer to a pointer and the LocalFree below. IGNORE_INSERTS leaves
    // marks such as %1 alone, as there are no arguments to fill them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length > 0 && message != nullptr) {
        std::string described = Narrow(message, length);
        // System messages end in a line break, which would split the line this text is put into.
        while (!described.empty() &&
               (described.back() == '\n' || described.back() == '\r' || described.back() == ' ')) {
            described.pop_back();
        }
        text += ": " + described;
    }
    if (message != nullptr) LocalFree(message);
    return text;
}

// A real console takes UTF-16 directly; a pipe, a file or a terminal behind Wine gets UTF-8 bytes.
void WriteTo(DWORD which, std::string_view text) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, so its result tells the two kinds of output
    // apart; the mode itself is not used.
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = Widen(std::string(text));
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    size_t at = 0;
    while (at < text.size()) {
        DWORD written = 0;
        // A pipe may take fewer bytes than offered, so the rest is sent in further rounds.
        // Stopping when nothing was written keeps the loop from turning forever.
        if (!WriteFile(handle, text.data() + at, static_cast<DWORD>(text.size() - at), &written,
                       nullptr) ||
            written == 0) {
            return;
        }
        at += written;
    }
}

}  // namespace

void* OpenSharedLibrary(const std::string& path, SystemRefusal& refusal) {
    const std::wstring wide = Widen(path);
    // A full path, so Windows loads this very file and does not search for the name elsewhere.
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    // The measuring call counts the terminating zero, the filling call does not: for "C:\a.dll"
    // they return 9 and then 8, and the resize drops the extra character.
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    full.resize(length);
    // If the full path could not be formed the string is empty, and the path is tried as it was
    // given.
    HMODULE library = LoadLibraryW(full.empty() ? wide.c_str() : full.c_str());
    if (library == nullptr) {
        // Taken first, since building the description makes system calls that may change the last
        // error.
        const DWORD code = GetLastError();
        refusal = {code, "LoadLibraryW failed (" + DescribeWindowsError(code) + ")"};
    }
    return reinterpret_cast<void*>(library);
}

void* FindExport(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

// Returns the folder without its closing separator: "C:\tool\host.exe" gives "C:\tool". For a
// program in the root of a drive the result is "C:", to which JoinPath adds the backslash again.
std::string ExecutableDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return ".";
        // A path that does not fit is cut and the buffer size is returned, so only a smaller
        // length proves that it is whole. Otherwise the buffer doubles, from 260 to 520 characters
        // and so on.
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            const size_t separator = path.find_last_of(L"\\/");
            if (separator == std::wstring::npos) return ".";
            return Narrow(path.data(), separator);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + "\\" + name;
}

// Lists files and subfolders alike, by bare name, with "." and ".." where the system reports them.
// A folder that cannot be searched gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE listing = FindFirstFileW(Widen(JoinPath(folder, "*")).c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(Narrow(found.cFileName, wcslen(found.cFileName)));
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    return names;
}

// `refusal` is filled only for kCannotRead, and `bytes` counts only after kDone: it is untouched
// before the checks pass and may be partly filled when a later read fails. A file of exactly
// maxBytes is accepted.
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes,
                         SystemRefusal& refusal) {
    // Sharing for reading only: the open fails while another program has the file open for
    // writing.
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved before GetFileAttributesW, which would replace the error of the failed open.
        const DWORD code = GetLastError();
        // A directory cannot be opened as a file; say what it is rather than "access denied".
        const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return FileRead::kNotRegularFile;
        }
        refusal = {code, DescribeWindowsError(code)};
        return FileRead::kCannotRead;
    }
    BY_HANDLE_FILE_INFORMATION about{};
    // Names such as NUL or a pipe open without an error but are not disk files, so the type of the
    // handle is checked before any size is asked for.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &about) ||
        (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        return FileRead::kNotRegularFile;
    }
    // The size arrives in two 32-bit halves; the high one is widened before the shift so its bits
    // are not lost. High 1 and low 0 make 4294967296 bytes.
    const uint64_t size = (static_cast<uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    if (size > maxBytes) {
        CloseHandle(file);
        return FileRead::kTooLarge;
    }
    bytes.clear();
    std::vector<char> chunk(65536);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr)) {
            const DWORD code = GetLastError();
            refusal = {code, DescribeWindowsError(code)};
            CloseHandle(file);
            return FileRead::kCannotRead;
        }
        // A successful read of zero bytes marks the end of the file.
        if (read == 0) break;
        bytes.append(chunk.data(), read);
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() > maxBytes) {
            CloseHandle(file);
            return FileRead::kTooLarge;
        }
    }
    CloseHandle(file);
    return FileRead::kDone;
}

void WriteOutput(std::string_view text) { WriteTo(STD_OUTPUT_HANDLE, text); }

void WriteError(std::string_view text) { WriteTo(STD_ERROR_HANDLE, text); }

namespace {

// Set by ExitOnInterruption before the handler is registered, since the handler reads them on
// another thread without a lock.
std::string interruptionMessage;
UINT interruptionStatus = 0;

// Runs on a thread of its own while the main thread may be inside the driver: the process ends
// where it stands, without running anything of the driver's.
BOOL WINAPI EndOnInterruption(DWORD) {
    // The message goes out first, because nothing after TerminateProcess can be relied on to run.
    // That call also skips the libraries' own unloading code, which ExitProcess would run.
    WriteError(interruptionMessage);
    TerminateProcess(GetCurrentProcess(), interruptionStatus);
    return TRUE;
}

// Skips the three letters: L"COM12" gives 12. A name with nothing after them gives 0, which
// IsComName rejects.
unsigned long PortNumber(const std::wstring& name) {
    return name.size() > 3 ? std::wcstoul(name.c_str() + 3, nullptr, 10) : 0;
}

// Accepts COM1 to COM999 in upper or lower case. The length is checked first because the
// comparison reads three characters; the digits are checked before PortNumber, as wcstoul would
// stop quietly at a letter and accept "COM3A". COM0 fails the last test.
bool IsComName(const std::wstring& name) {
    if (name.size() < 4 || name.size() > 6) return false;
    if (CompareStringOrdinal(name.c_str(), 3, L"COM", 3, TRUE) != CSTR_EQUAL) return false;
    return std::all_of(name.begin() + 3, name.end(),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; }) &&
           PortNumber(name) > 0;
}

// Names are put in upper case before the search, so "com3" from one source and "COM3" from another
// make a single entry.
void AddPort(std::vector<std::wstring>& ports, std::wstring name) {
    if (!IsComName(name)) return;
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    if (std::find(ports.begin(), ports.end(), name) == ports.end()) ports.push_back(name);
}

}  // namespace

void ExitOnInterruption(std::string message, int exitStatus) {
    interruptionMessage = std::move(message);
    interruptionStatus = static_cast<UINT>(exitStatus);
    SetConsoleCtrlHandler(EndOnInterruption, TRUE);
}

// Gathers ports from the registry, the device names and a trial opening, in that order, so the
// slow third step skips what the first two found. AddPort filters and removes duplicates, and the
// list is sorted at the end.
std::vector<std::string> SystemSerialPorts() {
    std::vector<std::wstring> ports;
    // The ports the serial drivers announce.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            wchar_t valueName[256];
            // Both lengths are also outputs of RegEnumValueW, so they are set afresh for each
            // value; otherwise a short name would shrink the room for the next one.
            DWORD nameLength = 256;
            wchar_t data[64];
            // Leaves room for one more character, because a registry string need not be stored
            // with its zero. At most 126 bytes arrive, so the zero written below lands at index 63
            // at the latest, the last of the array.
            DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
            DWORD type = 0;
            const LONG result = RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                                              reinterpret_cast<BYTE*>(data), &dataBytes);
            if (result == ERROR_NO_MORE_ITEMS) break;
            if (result != ERROR_SUCCESS || type != REG_SZ) continue;
            data[dataBytes / sizeof(wchar_t)] = L'\0';
            AddPort(ports, data);
        }
        RegCloseKey(key);
    }
    // And every COM name the system maps to a device, which includes ports made by hand.
    std::vector<wchar_t> names(65536);
    // With a null name the call lists the system's device names, each ended by a zero and the list
    // by an empty name. On failure it returns 0, the loop is skipped, and the trial opening below
    // still runs.
    const DWORD length = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
    for (DWORD at = 0; at < length && names[at] != L'\0';) {
        const std::wstring name(names.data() + at);
        AddPort(ports, name);
        // Steps over the name and its zero: after "COM3" the next name starts 5 characters on.
        at += static_cast<DWORD>(name.size()) + 1;
    }
    // A port that a driver makes without announcing it, or that was linked into a Wine prefix
    // by hand, is only found by opening it: one that is there opens or is busy. Names already
    // known are not opened here, since opening some ports (a wireless link) can take seconds.
    constexpr int kHighestPortNumber = 256;
    for (int number = 1; number <= kHighestPortNumber; ++number) {
        const std::wstring name = L"COM" + std::to_wstring(number);
        if (std::find(ports.begin(), ports.end(), name) != ports.end()) continue;
        const std::wstring device = L"\\\\.\\" + name;
        // Serial ports must be opened with sharing 0, which is why a port in use elsewhere answers
        // with access denied, taken below as proof that it exists.
        HANDLE port = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (port != INVALID_HANDLE_VALUE) {
            CloseHandle(port);
            AddPort(ports, name);
        } else if (GetLastError() == ERROR_ACCESS_DENIED) {
            AddPort(ports, name);
        }
    }
    // Sorted by number, so COM3 comes before COM10, which plain text order would reverse.
    std::sort(ports.begin(), ports.end(), [](const std::wstring& left, const std::wstring& right) {
        return PortNumber(left) < PortNumber(right);
    });
    std::vector<std::string> result;
    for (const std::wstring& port : ports) result.push_back(Narrow(port.data(), port.size()));
    return result;
}

// wchar_t is 16 bits wide on Windows, so copying unit by unit keeps the UTF-16 text intact,
// surrogate pairs included.
std::unique_ptr<line::PrinterLine> OpenNamedPort(const std::string& name, uint32_t baudRate) {
    const std::wstring wide = Widen(name);
    return line::SystemLinkServices().OpenLine(std::u16string(wide.begin(), wide.end()), baudRate);
}

// Access denied means busy here, unlike for a file: COM ports are opened exclusively, and Windows
// gives this code when another program holds one.
PortTrouble ClassifyPortFailure(uint32_t systemCode) {
    switch (systemCode) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return PortTrouble::kAbsent;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return PortTrouble::kBusy;
        default:
            return PortTrouble::kOther;
    }
}

// Windows tells an ordinary program nothing about who has a port open.
std::vector<PortHolder> PortHolders(const std::string&) { return {}; }

}  // namespace quorin::hostcli

// Taking wide arguments keeps characters that the ANSI code page lacks, for example in a
// document's path; they reach RunHost as UTF-8, without the program name.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(quorin::hostcli::Narrow(argv[i], wcslen(argv[i])));
    }
    return quorin::hostcli::RunHost(arguments);
}

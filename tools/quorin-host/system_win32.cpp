#include <windows.h>

#include <cstdio>
#include <vector>

#include "host_main.h"
#include "host_system.h"

namespace quorin::hostcli {

namespace {

std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string Narrow(const wchar_t* text, size_t size) {
    if (size == 0) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::string DescribeWindowsError(DWORD code) {
    std::string text = "Windows " + std::to_string(code);
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length > 0 && message != nullptr) {
        std::string described = Narrow(message, length);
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
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = Widen(std::string(text));
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    size_t at = 0;
    while (at < text.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + at, static_cast<DWORD>(text.size() - at), &written,
                       nullptr) ||
            written == 0) {
            return;
        }
        at += written;
    }
}

}  // namespace

void* OpenSharedLibrary(const std::string& path, std::string& error) {
    const std::wstring wide = Widen(path);
    // A full path, so Windows loads this very file and does not search for the name elsewhere.
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    full.resize(length);
    HMODULE library = LoadLibraryW(full.empty() ? wide.c_str() : full.c_str());
    if (library == nullptr)
        error = "LoadLibraryW failed (" + DescribeWindowsError(GetLastError()) + ")";
    return reinterpret_cast<void*>(library);
}

void* FindExport(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string ExecutableDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return ".";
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

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = DescribeWindowsError(GetLastError());
        return false;
    }
    bytes.clear();
    char chunk[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, sizeof(chunk), &read, nullptr)) {
            error = DescribeWindowsError(GetLastError());
            CloseHandle(file);
            return false;
        }
        if (read == 0) break;
        bytes.append(chunk, read);
    }
    CloseHandle(file);
    return true;
}

void WriteOutput(std::string_view text) { WriteTo(STD_OUTPUT_HANDLE, text); }

void WriteError(std::string_view text) { WriteTo(STD_ERROR_HANDLE, text); }

}  // namespace quorin::hostcli

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(quorin::hostcli::Narrow(argv[i], wcslen(argv[i])));
    }
    return quorin::hostcli::RunHost(arguments);
}

/*
 * Reads, writes, replaces, measures and lists files on Windows, and supplies the user's folders,
 * the time and the process id. Paths come in as UTF-8 and are widened by Wide for each system
 * call; names from the system go back through Narrow. Append and Replace share one write helper.
 * The writing, removing and folder-making calls return 0 or the system's error code, while the
 * reading ones return an empty optional on failure. No file handle outlives the call that opened
 * it.
 */
#include "platform/journal_files.h"

#include <windows.h>

namespace quorin::platform {

const char kPathSeparator = '\\';

namespace {

// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
constexpr uint64_t kTicksPerMs = 10000;

// Converts in two passes, the first only measuring. The size is passed explicitly, so the count
// holds no terminator; a failed measurement gives an empty string.
std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            length);
    }
    return wide;
}

std::string Narrow(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as input length the count includes the terminating null: "ab" measures 3, an empty
    // name 1, and a failure 0. The null written at the end is dropped below.
    if (length <= 1) return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();
    return utf8;
}

uint32_t LastError() { return static_cast<uint32_t>(GetLastError()); }

// Opens for the one write and closes again; others may read, append or delete meanwhile, so a
// scanner or a second process is never locked out.
uint32_t WriteFileWhole(const std::string& path, DWORD access, DWORD disposition,
                        std::string_view bytes) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    uint32_t failure = 0;
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        // Taken before CloseHandle, which may overwrite the thread's last error.
        failure = LastError();
    } else if (written != bytes.size()) {
        // A short write that the system calls a success leaves no error code, so one is supplied
        // here.
        failure = ERROR_DISK_FULL;
    }
    CloseHandle(file);
    return failure;
}

class Win32JournalFiles final : public JournalFiles {
public:
    UserFolders Folders() override {
        UserFolders folders;
        wchar_t buffer[MAX_PATH + 1];
        const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH + 1);
        // 0 means unset or empty. A value too long for the buffer returns the size it needs, which
        // is above MAX_PATH.
        if (length == 0 || length > MAX_PATH) return folders;
        folders.configuration = JoinPath(JoinPath(Narrow(buffer), "Quorin"), "ZORM");
        folders.journal = JoinPath(folders.configuration, "journal");
        return folders;
    }

    // Creates each level from the top down. The search starts at index 3 to step over a drive
    // root: "C:\a\b" tries "C:\a", then the whole path once no separator is left.
    uint32_t MakeFolders(const std::string& folder) override {
        // A drive or a share's root refuses creation like a folder one may not write to, so
        // only the last part's refusal tells.
        for (size_t cut = folder.find_first_of("\\/", 3);;
             cut = folder.find_first_of("\\/", cut + 1)) {
            const bool last = cut == std::string::npos;
            if (!CreateDirectoryW(Wide(folder.substr(0, cut)).c_str(), nullptr) && last &&
                GetLastError() != ERROR_ALREADY_EXISTS) {
                return LastError();
            }
            if (last) return 0;
        }
    }

    uint32_t Append(const std::string& path, std::string_view bytes) override {
        // FILE_APPEND_DATA alone: each write lands whole at the end, whoever else appends.
        return WriteFileWhole(path, FILE_APPEND_DATA, OPEN_ALWAYS, bytes);
    }

    uint32_t Replace(const std::string& path, std::string_view bytes) override {
        // Written beside the target, so the move is a rename within one folder and a failed write
        // leaves the old content untouched.
        const std::string temporary = path + ".new";
        if (const uint32_t failure =
                WriteFileWhole(temporary, GENERIC_WRITE, CREATE_ALWAYS, bytes)) {
            return failure;
        }
        if (!MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            // Saved first, because the clean-up's DeleteFileW can change the last error.
            const uint32_t failure = LastError();
            DeleteFileW(Wide(temporary).c_str());
            return failure;
        }
        return 0;
    }

    uint32_t Remove(const std::string& path) override {
        return DeleteFileW(Wide(path).c_str()) ? 0 : LastError();
    }

    std::optional<std::string> Read(const std::string& path, size_t limit) override {
        const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return std::nullopt;
        std::string content;
        char buffer[4096];
        bool whole = false;
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) break;
            if (got == 0) {
                whole = true;
                break;
            }
            // Checked before appending, so content never exceeds the limit. With a limit of 5000,
            // a chunk of 4096 and one of 904 pass, but 905 ends the read with no result. An empty
            // file yields an empty string instead.
            if (content.size() + got > limit) break;
            content.append(buffer, got);
        }
        CloseHandle(file);
        if (!whole) return std::nullopt;
        return content;
    }

    std::optional<uint64_t> Size(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
            return std::nullopt;
        }
        // The size comes in two 32-bit halves: high 1 and low 1073741824 make 5368709120 bytes.
        return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    std::vector<std::string> List(const std::string& folder) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(Wide(JoinPath(folder, "*")).c_str(), &found);
        // A folder that can't be searched looks the same to the caller as an empty one.
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            // In a do-while, continue still evaluates the condition, so the search moves on.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (found.cFileName[0] == L'.') continue;
            names.push_back(Narrow(found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    uint64_t WallClockMs() override {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const uint64_t ticks =
            (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        // UTC milliseconds since 1970: 116444736000010000 ticks give 1. This clock can be set
        // back, so later calls may return less.
        return (ticks - kUnixEpochTicks) / kTicksPerMs;
    }

    uint32_t ProcessId() override { return static_cast<uint32_t>(GetCurrentProcessId()); }
};

}  // namespace

JournalFiles& SystemJournalFiles() {
    static Win32JournalFiles files;
    return files;
}

}  // namespace quorin::platform

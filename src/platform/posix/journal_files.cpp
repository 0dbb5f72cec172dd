/*
 * Carries out the journal's file operations with plain POSIX calls and keeps no state between
 * them: a method that opens a file or folder closes it before returning. Append and Replace share
 * one open, write and close path, and Replace adds a rename. Append creates a missing file but not
 * its folder, so MakeFolders has to come first where the folder may be missing.
 */
#include "platform/journal_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace quorin::platform {

const char kPathSeparator = '/';

namespace {

constexpr std::string_view kFolderName = "quorin-zorm";
// Both modes count only at creation, less what the umask takes away; an existing file or folder
// keeps its own.
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

// A user folder named by an XDG variable, else the given place under the home folder; the XDG
// rules ignore a relative value.
std::string XdgFolder(const char* variable, std::string_view underHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return JoinPath(value, kFolderName);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return JoinPath(JoinPath(home, underHome), kFolderName);
}

// Call it straight after the failed call, before another one can overwrite errno.
uint32_t LastError() { return static_cast<uint32_t>(errno); }

// One write may take only part of the bytes, say 4 of 10, so the loop goes on with the other 6.
// Empty input writes nothing and succeeds.
uint32_t WriteWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// Opens for writing, closes again whatever the write came to; the close's own refusal counts
// (a network file system reports a full disk there).
uint32_t WriteFile(const std::string& path, int flags, std::string_view bytes) {
    const int fd = open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, kPrivateFile);
    if (fd < 0) return LastError();
    uint32_t failure = WriteWhole(fd, bytes);
    // The first failure wins: a close error is reported only when the write went through.
    if (close(fd) != 0 && failure == 0) failure = LastError();
    return failure;
}

class PosixJournalFiles final : public JournalFiles {
public:
    UserFolders Folders() override {
        UserFolders folders;
        folders.configuration = XdgFolder("XDG_CONFIG_HOME", ".config");
        const std::string state = XdgFolder("XDG_STATE_HOME", ".local/state");
        // Joining onto an empty state folder would give the relative path "journal", under
        // whatever the working directory is.
        if (!state.empty()) folders.journal = JoinPath(state, "journal");
        return folders;
    }

    uint32_t MakeFolders(const std::string& folder) override {
        // Searching from index 1 skips the root slash: "/a/b" makes "/a", then "/a/b" once no
        // slash is left. Parents come first because mkdir makes one level only.
        for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
            const std::string part = folder.substr(0, slash);
            if (!part.empty() && mkdir(part.c_str(), kPrivateFolder) != 0 && errno != EEXIST) {
                return LastError();
            }
            if (slash == std::string::npos) return 0;
        }
    }

    uint32_t Append(const std::string& path, std::string_view bytes) override {
        // O_APPEND makes each write land whole at the end, whoever else appends.
        return WriteFile(path, O_APPEND, bytes);
    }

    uint32_t Replace(const std::string& path, std::string_view bytes) override {
        // The temporary file sits in the same folder, as rename cannot cross file systems; O_TRUNC
        // drops what an earlier attempt left in it.
        const std::string temporary = path + ".new";
        if (const uint32_t failure = WriteFile(temporary, O_TRUNC, bytes)) return failure;
        if (rename(temporary.c_str(), path.c_str()) != 0) {
            // Taken before unlink, which may change errno.
            const uint32_t failure = LastError();
            unlink(temporary.c_str());
            return failure;
        }
        return 0;
    }

    uint32_t Remove(const std::string& path) override {
        return unlink(path.c_str()) == 0 ? 0 : LastError();
    }

    std::optional<std::string> Read(const std::string& path, size_t limit) override {
        // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::nullopt;
        std::string content;
        char buffer[4096];
        bool whole = false;
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                whole = got == 0;
                break;
            }
            // With a limit of 5000, a file of 5000 bytes passes (4096, then 904); one of 5001
            // stops here and yields nothing, never a cut-off text.
            if (content.size() + static_cast<size_t>(got) > limit) break;
            content.append(buffer, static_cast<size_t>(got));
        }
        close(fd);
        if (!whole) return std::nullopt;
        return content;
    }

    std::optional<uint64_t> Size(const std::string& path) override {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::nullopt;
        const off_t end = lseek(fd, 0, SEEK_END);
        close(fd);
        if (end < 0) return std::nullopt;
        return static_cast<uint64_t>(end);
    }

    std::vector<std::string> List(const std::string& folder) override {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) return names;
        while (const dirent* entry = readdir(dir)) {
            // Some file systems leave the type unknown, so such entries are kept.
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
            if (entry->d_name[0] == '.') continue;
            names.emplace_back(entry->d_name);
        }
        closedir(dir);
        return names;
    }

    uint64_t WallClockMs() override {
        timespec now{};
        // The real-time clock can be set back, so later calls may return smaller values.
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000U +
               static_cast<uint64_t>(now.tv_nsec) / 1000000U;
    }

    uint32_t ProcessId() override { return static_cast<uint32_t>(getpid()); }
};

}  // namespace

JournalFiles& SystemJournalFiles() {
    static PosixJournalFiles files;
    return files;
}

}  // namespace quorin::platform

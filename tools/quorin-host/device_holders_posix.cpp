#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string_view>

#include "device_holders.h"

namespace quorin::hostcli {

namespace {

// Device nodes live here. A descriptor whose link names anything else (a socket, a pipe, a file)
// is not stat'ed: stat on a file of a stalled network or FUSE mount can wait without end.
constexpr std::string_view kDeviceFolder = "/dev/";
// A process name is at most 15 bytes; a longer read only meets the line feed.
constexpr size_t kProgramNameBytes = 64;

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

std::optional<int64_t> ProcessId(std::string_view name) {
    int64_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

bool HasDeviceOpen(const std::string& processFolder, dev_t device) {
    const Directory descriptors(opendir((processFolder + "/fd").c_str()));
    if (!descriptors) return false;
    const int folder = dirfd(descriptors.get());
    char target[kDeviceFolder.size()];
    while (const dirent* entry = readdir(descriptors.get())) {
        if (entry->d_name[0] == '.') continue;
        // Only the start of the link is needed to tell a device node from anything else.
        const ssize_t length = readlinkat(folder, entry->d_name, target, sizeof(target));
        if (length != static_cast<ssize_t>(sizeof(target)) ||
            std::string_view(target, sizeof(target)) != kDeviceFolder) {
            continue;
        }
        struct stat about {};
        if (fstatat(folder, entry->d_name, &about, 0) == 0 && S_ISCHR(about.st_mode) &&
            about.st_rdev == device) {
            return true;
        }
    }
    return false;
}

// Nothing when the process has ended since its descriptors were read.
std::optional<std::string> ProgramName(const std::string& processFolder) {
    const int file = open((processFolder + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    char bytes[kProgramNameBytes];
    const ssize_t length = read(file, bytes, sizeof(bytes));
    close(file);
    if (length < 0) return std::nullopt;
    std::string name(bytes, static_cast<size_t>(length));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

}  // namespace

std::vector<PortHolder> FindDeviceHolders(const std::string& procRoot,
                                          const std::string& devicePath, int64_t ownPid) {
    std::vector<PortHolder> holders;
    struct stat port {};
    if (stat(devicePath.c_str(), &port) != 0 || !S_ISCHR(port.st_mode)) return holders;
    const Directory processes(opendir(procRoot.c_str()));
    if (!processes) return holders;
    while (const dirent* entry = readdir(processes.get())) {
        const std::optional<int64_t> pid = ProcessId(entry->d_name);
        if (!pid || *pid == ownPid) continue;
        const std::string folder = procRoot + "/" + entry->d_name;
        if (!HasDeviceOpen(folder, port.st_rdev)) continue;
        if (std::optional<std::string> program = ProgramName(folder)) {
            holders.push_back({std::move(*program), *pid});
        }
    }
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder& left, const PortHolder& right) { return left.pid < right.pid; });
    return holders;
}

}  // namespace quorin::hostcli

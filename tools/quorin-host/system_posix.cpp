/*
 * Gives the tool its system calls on Linux: loading the add-in library, reading files and folders,
 * writing to the two output streams, ending on a signal, and listing and opening serial ports.
 * main hands the arguments, without the program name, to RunHost and returns its status. Refusals
 * of files and libraries come back through a SystemRefusal holding errno and its text, or code 0
 * when only the loader's text is known. The interruption message and status are shared between
 * ExitOnInterruption, which stores them, and the signal handler, which only reads them.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device_holders.h"
#include "host_main.h"
#include "host_system.h"
#include "host_text.h"
#include "line/line_opener.h"
#include "platform/posix/terminal_device.h"

namespace quorin::hostcli {

void* OpenSharedLibrary(const std::string& path, SystemRefusal& refusal) {
    // dlopen searches the library path for a bare name; the technician means the file itself.
    std::string file = path;
    // "driver.so" becomes "./driver.so", while "lib/driver.so" already has a slash and stays as it
    // is.
    if (file.find('/') == std::string::npos) file = "./" + file;
    // dlopen's own reason carries no code: a file that is not there, or not readable, is told by
    // the code of its own refusal.
    if (access(file.c_str(), R_OK) != 0) {
        // Braced values are evaluated from left to right, so errno is saved as the code before
        // strerror runs and could change it.
        refusal = {static_cast<uint32_t>(errno), std::strerror(errno)};
        return nullptr;
    }
    // RTLD_NOW resolves the library's functions during loading, so a missing one is refused here
    // with a reason and not in the middle of a later call. RTLD_LOCAL keeps its symbols out of the
    // lookup for libraries loaded afterwards.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        // Code 0 has no entry in the file code table, so SystemReason shows this text unchanged.
        refusal = {0, reason != nullptr ? reason : "dlopen failed"};
    }
    return library;
}

void* FindExport(void* library, const char* name) { return dlsym(library, name); }

void CloseSharedLibrary(void* library) { dlclose(library); }

// Follows the link /proc/self/exe and cuts off the file name: "/opt/tool/host" gives "/opt/tool",
// and "/host" gives "/". When the link cannot be read the current folder "." stands in.
std::string ExecutableDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return ".";
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string path(buffer.data(), static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The names come unsorted, without the folder, and include "." and "..". A folder that cannot be
// opened gives the same empty list as one with no names.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    closedir(listing);
    return names;
}

// Reads the whole file only if it is a regular one of at most maxBytes; a file of exactly maxBytes
// is accepted. `refusal` is filled only for kCannotRead. `bytes` keeps its old content until the
// checks pass, and may hold part of the file when a later read fails, so it counts only after
// kDone.
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes,
                         SystemRefusal& refusal) {
    // Non-blocking, so that opening a FIFO with no writer does not wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        refusal = {static_cast<uint32_t>(errno), std::strerror(errno)};
        return FileRead::kCannotRead;
    }
    // The open descriptor is examined, not the path, so the type and size belong to the very file
    // that is read below even if the path is replaced meanwhile.
    struct stat about {};
    if (fstat(fd, &about) != 0) {
        // The refusal is filled before close, which may set errno itself.
        refusal = {static_cast<uint32_t>(errno), std::strerror(errno)};
        close(fd);
        return FileRead::kCannotRead;
    }
    if (!S_ISREG(about.st_mode)) {
        close(fd);
        return FileRead::kNotRegularFile;
    }
    if (static_cast<uint64_t>(about.st_size) > maxBytes) {
        close(fd);
        return FileRead::kTooLarge;
    }
    bytes.clear();
    std::vector<char> chunk(65536);
    for (;;) {
        const ssize_t count = read(fd, chunk.data(), chunk.size());
        // A signal can interrupt a read before it delivers anything; that is no failure, and the
        // same read is tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            refusal = {static_cast<uint32_t>(errno), std::strerror(errno)};
            close(fd);
            return FileRead::kCannotRead;
        }
        if (count == 0) break;
        bytes.append(chunk.data(), static_cast<size_t>(count));
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() > maxBytes) {
            close(fd);
            return FileRead::kTooLarge;
        }
    }
    close(fd);
    return FileRead::kDone;
}

// Flushed at once, since stdout into a pipe or file is otherwise held back in a buffer, and the
// _exit in EndOnInterruption would drop what is still there.
void WriteOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WriteError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

namespace {

// Complete before the handlers are installed, because a signal handler may not allocate or format
// text.
std::string interruptionMessage;
int interruptionStatus = 0;

extern "C" void EndOnInterruption(int) {
    // Only async-signal-safe calls here.
    const char* text = interruptionMessage.c_str();
    // write may take only part of the text, so the loop goes on from where it stopped and gives up
    // on an error. _exit then ends the process without running exit handlers or static
    // destructors, which are not allowed in a signal handler.
    size_t left = interruptionMessage.size();
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0) break;
        text += written;
        left -= static_cast<size_t>(written);
    }
    _exit(interruptionStatus);
}

// ttyS2 before ttyS10.
bool NaturalLess(const std::string& left, const std::string& right) {
    // Splits off the trailing digits: "/dev/ttyS10" becomes ("/dev/ttyS", 10), which sorts after
    // ("/dev/ttyS", 2). A name without digits counts as 0, and only nine digits are converted so
    // that std::stoul cannot overflow and throw.
    const auto split = [](const std::string& name) {
        size_t digits = name.size();
        while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
        const std::string number = name.substr(digits);
        return std::make_pair(name.substr(0, digits),
                              number.empty() ? 0UL : std::stoul(number.substr(0, 9)));
    };
    return split(left) < split(right);
}

}  // namespace

// The message and the status must be stored before sigaction is called, since a signal may arrive
// as soon as the first handler is in place.
void ExitOnInterruption(std::string message, int exitStatus) {
    interruptionMessage = std::move(message);
    interruptionStatus = exitStatus;
    struct sigaction action {};
    action.sa_handler = EndOnInterruption;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Ports are sorted inside their own pattern only, so the ttyS group comes first, then ttyUSB, then
// ttyACM. A pattern that matches nothing adds nothing.
std::vector<std::string> SystemSerialPorts() {
    std::vector<std::string> ports;
    for (const char* pattern : {"/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*"}) {
        glob_t found{};
        if (glob(pattern, 0, nullptr, &found) == 0) {
            std::vector<std::string> group(found.gl_pathv, found.gl_pathv + found.gl_pathc);
            std::sort(group.begin(), group.end(), NaturalLess);
            ports.insert(ports.end(), group.begin(), group.end());
        }
        // Runs after a failed glob too; `found` starts zeroed, so there is nothing wrong to free.
        globfree(&found);
    }
    return ports;
}

// A name that starts with '/' is a device path and is opened directly as a terminal; other names,
// such as COM3 or a serial server address, go to the line opener in UTF-16. A name that does not
// decode as UTF-8 is passed there as "?".
std::unique_ptr<line::PrinterLine> OpenNamedPort(const std::string& name, uint32_t baudRate) {
    size_t badOffset = 0;
    const std::u16string wide = DecodeUtf8(name, badOffset).value_or(u"?");
    if (!name.empty() && name.front() == '/') {
        return platform::OpenTerminalDevice(name, baudRate);
    }
    return line::SystemLinkServices().OpenLine(wide, baudRate);
}

// EIO counts as absent because Linux keeps /dev/ttyS nodes for serial chips the computer does not
// have, and using such a node gives that error. EWOULDBLOCK is what a non-blocking lock reports
// when someone else holds it.
PortTrouble ClassifyPortFailure(uint32_t systemCode) {
    switch (systemCode) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case EIO:
            return PortTrouble::kAbsent;
        case EBUSY:
        case EWOULDBLOCK:
            return PortTrouble::kBusy;
        default:
            return PortTrouble::kOther;
    }
}

std::vector<PortHolder> PortHolders(const std::string& port) {
    return FindDeviceHolders("/proc", port, getpid());
}

}  // namespace quorin::hostcli

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return quorin::hostcli::RunHost(arguments);
}

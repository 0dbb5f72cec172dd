/*
 * Opens a pseudo-terminal in raw mode and manages the symbolic link that gives its slave side a
 * stable name. The constructor leaves two open descriptors or throws; the slave one is held until
 * LetGo, after which a client's close shows as a hang-up on the master. PortLink remembers what it
 * created, so that Remove deletes only a link that still has its target.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vprinter {
namespace {

[[noreturn]] void FailWithErrno(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        FailWithErrno("posix_openpt");
    }
    std::array<char, 128> name{};
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name.data(), name.size()) != 0) {
        // The destructor does not run when a constructor throws, so the master is closed by hand,
        // with errno kept because close may overwrite it.
        const int saved = errno;
        close(master_);
        errno = saved;
        FailWithErrno("preparing the pseudo-terminal");
    }
    slave_path_ = name.data();
    slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) {
        const int saved = errno;
        close(master_);
        errno = saved;
        FailWithErrno("opening " + slave_path_);
    }
    // A serial line carries bytes untouched: no echo, no line editing, no CR/LF translation.
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) {
        const int saved = errno;
        close(slave_);
        close(master_);
        errno = saved;
        FailWithErrno("setting " + slave_path_ + " to raw mode");
    }
    // With a non-blocking master, a read that finds nothing fails with EAGAIN instead of stalling
    // the session's loop.
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
    LetGo();
    close(master_);
}

void PseudoTerminal::LetGo() {
    if (slave_ >= 0) {
        close(slave_);
        // The -1 makes a second call harmless, as when the destructor follows an earlier LetGo.
        slave_ = -1;
    }
}

unsigned PseudoTerminal::ClientLineSpeed() const {
    // The B constants are codes rather than rates on some platforms, hence the lookup: B9600 gives
    // 9600, and a speed missing here gives 0.
    static constexpr std::array<std::pair<speed_t, unsigned>, 9> kSpeeds = {{
        {B1200, 1200},
        {B1800, 1800},
        {B2400, 2400},
        {B4800, 4800},
        {B9600, 9600},
        {B19200, 19200},
        {B38400, 38400},
        {B57600, 57600},
        {B115200, 115200},
    }};
    // Both sides of a pseudo-terminal share one set of line settings, so the master reads the
    // client's even when the printer holds no slave descriptor.
    termios settings{};
    if (tcgetattr(master_, &settings) != 0) {
        return 0;
    }
    const speed_t code = cfgetospeed(&settings);
    for (const auto& [constant, baud] : kSpeeds) {
        if (constant == code) {
            return baud;
        }
    }
    return 0;
}

PortLink::~PortLink() { Remove(); }

void PortLink::Create(const std::string& path, const std::string& target) {
    struct stat existing {};
    // lstat looks at the link itself, so a dangling one is found and replaced too; symlink would
    // fail on the existing name.
    if (lstat(path.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            throw std::runtime_error(path + " exists and is not a symbolic link");
        }
        if (unlink(path.c_str()) != 0) {
            FailWithErrno("removing the old link " + path);
        }
    }
    if (symlink(target.c_str(), path.c_str()) != 0) {
        FailWithErrno("creating the link " + path);
    }
    path_ = path;
    target_ = target;
}

void PortLink::Remove() {
    if (path_.empty()) {
        return;
    }
    std::array<char, 4096> points_to{};
    const ssize_t length = readlink(path_.c_str(), points_to.data(), points_to.size() - 1);
    // readlink adds no terminator, hence the explicit length. A link that by now points elsewhere
    // is left alone.
    if (length >= 0 && std::string(points_to.data(), static_cast<std::size_t>(length)) == target_) {
        unlink(path_.c_str());
    }
    path_.clear();
}

}  // namespace vprinter

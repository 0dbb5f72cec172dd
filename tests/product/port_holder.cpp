// Holds a serial port the way a program that claims one does (ModemManager probing a modem,
// brltty a braille display): a pseudo-terminal whose slave it keeps open, exclusive to it
// (TIOCEXCL) and locked (flock), under a process name of the test's choosing. With
// --exclusive-only it takes no lock, as a program that knows nothing of advisory locks: only the
// kernel's exclusive mode then keeps others out, and root gets past it.
//
//   quorin-port-holder --name NAME --link PATH --ready-file FILE [--exclusive-only]
//
// PATH becomes a symbolic link to the slave; FILE receives the slave's path once the port is
// held. SIGTERM or SIGINT lets the port go, removes the link and ends the program.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "quorin-port-holder: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name;
    std::string link;
    std::string readyFile;
    bool lock = true;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--exclusive-only") {
            lock = false;
            continue;
        }
        if (i + 1 == argc) break;
        if (option == "--name") name = argv[i + 1];
        if (option == "--link") link = argv[i + 1];
        if (option == "--ready-file") readyFile = argv[i + 1];
        ++i;
    }
    if (name.empty() || link.empty() || readyFile.empty()) {
        std::fprintf(stderr,
                     "usage: quorin-port-holder --name NAME --link PATH --ready-file FILE "
                     "[--exclusive-only]\n");
        return 2;
    }

    // Blocked until the port is held, then waited for.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return Fail("posix_openpt");
    const std::string slave = ptsname(master);
    const int held = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (held < 0) return Fail("open " + slave);
    if (ioctl(held, TIOCEXCL) != 0) return Fail("TIOCEXCL");
    if (lock && flock(held, LOCK_EX | LOCK_NB) != 0) return Fail("flock");
    if (prctl(PR_SET_NAME, name.c_str()) != 0) return Fail("PR_SET_NAME");
    unlink(link.c_str());
    if (symlink(slave.c_str(), link.c_str()) != 0) return Fail("symlink " + link);
    {
        const std::string written = readyFile + ".new";
        std::ofstream(written) << slave << '\n';
        if (rename(written.c_str(), readyFile.c_str()) != 0) return Fail("rename " + readyFile);
    }

    int signal = 0;
    sigwait(&stop, &signal);
    unlink(link.c_str());
    return 0;
}

/*
 * Runs ser2net as a child process in front of a serial device, for tests that reach the printer
 * over TCP. The constructor picks a port, writes the configuration, starts the program and waits
 * until the kernel shows the port listening. Only then is the port number stored, so a port of 0
 * means a failed start with its reason in the problem text. ComPort gives the address to open, and
 * the destructor or Kill ends the process.
 */
#include "support/ser2net_server.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/printer_program.h"

namespace quorin::testing {

namespace {

constexpr const char* kSer2net = "/usr/sbin/ser2net";
// TCP's listening state in /proc/net/tcp.
constexpr const char* kListening = "0A";

}  // namespace

uint16_t FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    // The address still has port 0 here, which asks the kernel to choose a free one; getsockname
    // then reads back which it was.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
}

// Read from the kernel's table rather than by connecting, which would make the server open the
// device.
bool IsListening(uint16_t port) {
    // A server listening on an IPv6 socket appears only in the second table.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream lines(FileText(table));
        std::string line;
        // The first line holds the column titles.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const size_t colon = local.rfind(':');
            if (colon == std::string::npos || state != kListening) continue;
            // The port follows the last colon in hexadecimal: 0100007F:1F90 is port 8080.
            if (std::stoul(local.substr(colon + 1), nullptr, 16) == port) return true;
        }
    }
    return false;
}

Ser2netServer::Ser2netServer(Mode mode, const std::string& devicePath, uint32_t lineBaud,
                             const std::filesystem::path& folder, uint16_t port,
                             unsigned idleTimeoutSeconds)
    : mode_(mode) {
    if (access(kSer2net, X_OK) != 0) {
        problem_ = std::string(kSer2net) + " is not installed (tools/install-deps installs it)";
        return;
    }
    if (port == 0) port = FreeLoopbackPort();
    const std::string accepter = mode == Mode::kRfc2217 ? "telnet(rfc2217),tcp(nodelay),127.0.0.1,"
                                                        : "tcp(nodelay),127.0.0.1,";
    const std::filesystem::path configuration = folder / "ser2net.yaml";
    {
        std::ofstream yaml(configuration);
        yaml << "%YAML 1.1\n---\n"
             << "connection: &printer\n"
             << "  accepter: " << accepter << port << "\n"
             << "  connector: serialdev," << devicePath << "," << lineBaud << "n81,local\n";
        if (idleTimeoutSeconds != 0) yaml << "  timeout: " << idleTimeoutSeconds << "\n";
        yaml << "  options:\n"
             << "    kickolduser: false\n"
             << "    chardelay: false\n";
    }
    // With -n ser2net stays in the foreground, so this process id remains the server's and can be
    // signalled and waited for later.
    pid_ = StartProcess({kSer2net, "-n", "-c", configuration.string()}, folder / "ser2net.out");
    if (pid_ < 0) {
        problem_ = "cannot start ser2net";
        return;
    }
    // Up to 500 checks 10 ms apart, so about five seconds before giving up.
    for (int wait = 0; wait < 500; ++wait) {
        if (IsListening(port)) {
            port_ = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_ = "ser2net did not listen on port " + std::to_string(port) + ": " +
               FileText(folder / "ser2net.out");
}

Ser2netServer::~Ser2netServer() { StopProcess(pid_, SIGTERM); }

void Ser2netServer::Kill() {
    StopProcess(pid_, SIGKILL);
    // The process has been waited for, so its number may now belong to another one and must not be
    // kept.
    pid_ = -1;
}

std::u16string Ser2netServer::ComPort() const {
    const std::string text = std::string(mode_ == Mode::kRfc2217 ? "rfc2217" : "socket") +
                             "://127.0.0.1:" + std::to_string(port_);
    return std::u16string(text.begin(), text.end());
}

}  // namespace quorin::testing

// The Windows side of the network line's sockets under Wine, against a listener of the test's own
// on the loopback address: no child process keeps the driver's connection open, and an IPv6 socket
// reaches an IPv4 server through a mapped address.

#include "platform/socket_system.h"

#include <gtest/gtest.h>
#include <winsock2.h>  // before any header that brings in the old Winsock
#include <ws2tcpip.h>

#include <memory>
#include <string>
#include <variant>

namespace quorin::platform {
namespace {

// What the test program does when started as the child: hold what it inherited for a while.
constexpr const char* kChildArgument = "--hold-inherited-handles";
constexpr DWORD kChildLifeMs = 8000;
// Far below the child's life: a connection the child does not hold ends at once.
constexpr int kEndWithinMs = 2000;

// A server on 127.0.0.1 that takes one connection at a time.
class Listener {
public:
    Listener() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        ready_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 listen(socket_, 1) == 0 &&
                 getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { closesocket(socket_); }

    bool ready() const { return ready_; }
    uint16_t port() const { return port_; }

    // The server's side of the next connection.
    SOCKET Accept() { return accept(socket_, nullptr, nullptr); }

private:
    SOCKET socket_ = INVALID_SOCKET;
    bool ready_ = false;
    uint16_t port_ = 0;
};

SocketAddress Loopback(uint16_t port, bool mappedIpv6) {
    SocketAddress address;
    address.port = port;
    address.isIpv6 = mappedIpv6;
    if (mappedIpv6) {
        address.bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
    } else {
        address.bytes = {127, 0, 0, 1};
    }
    return address;
}

// The driver's connection to `port`, completed.
std::unique_ptr<Socket> Connect(uint16_t port, bool mappedIpv6 = false) {
    auto started = SystemSockets().StartConnect(Loopback(port, mappedIpv6));
    if (const uint32_t* code = std::get_if<uint32_t>(&started)) {
        ADD_FAILURE() << "the connect did not start: " << *code;
        return nullptr;
    }
    std::unique_ptr<Socket> socket = std::move(std::get<std::unique_ptr<Socket>>(started));
    if (socket->Wait(true, 3000).outcome != SocketWait::Outcome::kReady ||
        socket->ConnectOutcome() != 0) {
        ADD_FAILURE() << "the connect did not complete: " << socket->ConnectOutcome();
        return nullptr;
    }
    return socket;
}

// This program started again as a child that inherits every inheritable handle.
PROCESS_INFORMATION StartInheritingChild() {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(program) + L"\" --hold-inherited-handles";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        ADD_FAILURE() << "the child did not start: " << GetLastError();
    }
    return child;
}

// Whether the server's side sees the connection end within kEndWithinMs.
bool EndsSoon(SOCKET server) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(server, &readable);
    timeval wait{kEndWithinMs / 1000, (kEndWithinMs % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) return false;
    char byte = 0;
    return recv(server, &byte, 1, 0) <= 0;
}

void EndChild(PROCESS_INFORMATION& child) {
    TerminateProcess(child.hProcess, 0);
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
}

// A child started with inherited handles while a printer is open: the driver's Close still ends
// the connection, so a server that takes one client at a time takes the next Open. A socket made
// the plain way is held open by the child, which shows that the check can tell the two apart.
TEST(WindowsSockets, AChildProcessDoesNotKeepTheDriversConnectionOpen) {
    Listener listener;
    ASSERT_TRUE(listener.ready());
    {
        std::unique_ptr<Socket> driver = Connect(listener.port());
        ASSERT_NE(driver, nullptr);
        const SOCKET server = listener.Accept();
        PROCESS_INFORMATION child = StartInheritingChild();
        driver.reset();
        EXPECT_TRUE(EndsSoon(server)) << "the child holds the driver's connection";
        closesocket(server);
        EndChild(child);
    }
    {
        SOCKET plain = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(listener.port());
        ASSERT_EQ(connect(plain, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        const SOCKET server = listener.Accept();
        PROCESS_INFORMATION child = StartInheritingChild();
        closesocket(plain);
        EXPECT_FALSE(EndsSoon(server)) << "an inherited socket ended with its first holder";
        closesocket(server);
        EndChild(child);
    }
}

// [::ffff:127.0.0.1] names the IPv4 server through an IPv6 socket, as it does on Linux.
TEST(WindowsSockets, AnIpv4MappedAddressReachesAnIpv4Server) {
    Listener listener;
    ASSERT_TRUE(listener.ready());
    std::unique_ptr<Socket> driver = Connect(listener.port(), true);
    ASSERT_NE(driver, nullptr);
    const SOCKET server = listener.Accept();
    EXPECT_NE(server, INVALID_SOCKET);
    closesocket(server);
}

}  // namespace
}  // namespace quorin::platform

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == quorin::platform::kChildArgument) {
        Sleep(quorin::platform::kChildLifeMs);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorin::testing {

// ser2net (Debian's package, version 4) in front of a serial device, listening on a free TCP port
// of 127.0.0.1 only, its configuration written into `folder`. In RFC 2217 mode the client sets the
// line; in raw mode the line stays at `lineBaud`. Each reply is passed on as soon as it is in
// (TCP_NODELAY, no gathering of bytes). Stopped, and waited for, when destroyed.
class Ser2netServer {
public:
    enum class Mode { kRfc2217, kRawTcp };

    // On `port` when one is given (a server started again where it was), else on a free one;
    // with `idleTimeoutSeconds`, ser2net closes a connection that carried nothing for that long.
    Ser2netServer(Mode mode, const std::string& devicePath, uint32_t lineBaud,
                  const std::filesystem::path& folder, uint16_t port = 0,
                  unsigned idleTimeoutSeconds = 0);
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;
    ~Ser2netServer();

    // 0 when the server did not come up (the reason is in `problem()`).
    uint16_t port() const { return port_; }
    const std::string& problem() const { return problem_; }
    // The ComPort value that reaches the printer through the server.
    std::u16string ComPort() const;

    // Ends the server at once (SIGKILL), as a server switched off would end.
    void Kill();

private:
    Mode mode_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string problem_;
};

// A TCP port of 127.0.0.1 that nothing listens on at the moment of asking.
uint16_t FreeLoopbackPort();

// Whether something listens on TCP port `port` of this machine.
bool IsListening(uint16_t port);

}  // namespace quorin::testing

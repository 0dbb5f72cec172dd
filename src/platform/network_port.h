#pragma once

#include <cstdint>
#include <memory>

#include "platform/network_address.h"
#include "platform/serial_port.h"
#include "platform/socket_system.h"

namespace quorin::platform {

// A connect that neither succeeds nor fails within this long fails with the system's time-out
// code.
constexpr uint64_t kConnectTimeoutMs = 3000;
// From the connect, how long an RFC 2217 server has to agree to COM port control and to answer
// the line set-up.
constexpr uint64_t kServerAnswerTimeoutMs = 3000;

// The printer's line through a serial server: a TCP connection that the link uses as it uses a
// local port. ReadByte has the local port's read timeout and WriteAll its write bound, both counted
// on `clock`; a server that ends or breaks the connection fails the read at once. For rfc2217://
// the far line is set up at `baudRate` as a local port is; for socket:// the server's port must
// already be set to it. Every failure closes the socket, and so does destroying the port.
std::unique_ptr<SerialPort> OpenNetworkPort(const NetworkPortAddress& address, uint32_t baudRate,
                                            SocketSystem& sockets, TickClock& clock);

}  // namespace quorin::platform

#pragma once

#include <cstdint>
#include <memory>

#include "line/printer_line.h"
#include "line/server_address.h"
#include "platform/socket_system.h"
#include "platform/system_clock.h"

namespace quorin::line {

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
// already be set to it. Every failure closes the socket, and so does destroying the line.
std::unique_ptr<PrinterLine> OpenNetworkLine(const ServerAddress& address, uint32_t baudRate,
                                             platform::SocketSystem& sockets,
                                             platform::TickClock& clock);

}  // namespace quorin::line

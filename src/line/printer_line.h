#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/system_failure.h"

namespace quorin::line {

// The printer's line as the link uses it, whatever carries it: a local COM port or a serial
// server's TCP connection, opened and configured (8N1, no flow control, both directions empty at
// open). Destroying it closes the line.
class PrinterLine {
public:
    virtual ~PrinterLine() = default;

    // One byte within about kReadTimeoutMs: true when a byte arrived, false when the read
    // timeout passed without one. A failing read raises a DriverError that carries the system's
    // refusal (SystemFailure, ReadPort or ReceiveFromServer).
    virtual bool ReadByte(uint8_t& byte) = 0;

    // Writes the whole frame within WriteBoundMs of its size at the line's speed. Nothing when
    // every byte has left; otherwise the system's refusal (SystemFailure, WritePort) with its
    // code, the system's time-out code when the bound passed first.
    virtual std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) = 0;

    // Whether the line is dead for good, so that only opening it again can help: the system
    // refused a read or a write, the device hung up, or the server ended or broke the connection
    // (keep-alive finds a server that went silently). Looks without waiting and takes none of the
    // line's bytes away; asked before a call sends anything.
    virtual bool IsBroken() = 0;
};

}  // namespace quorin::line

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/system_failure.h"

namespace quorin::platform {

// One open, configured COM port (8N1, no flow control, both buffers purged at open).
// Destroying it closes the port.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // One byte within about kReadTimeoutMs: true when a byte arrived, false when the read
    // timeout passed without one. A failing read raises a DriverError that carries the system's
    // refusal (SystemFailure, ReadPort).
    virtual bool ReadByte(uint8_t& byte) = 0;

    // Writes the whole frame within WriteBoundMs of its size at the port's speed. Nothing when
    // every byte has left; otherwise the system's refusal (SystemFailure, WritePort) with its
    // code, the system's time-out code when the bound passed first.
    virtual std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) = 0;
};

constexpr uint32_t kReadTimeoutMs = 35;
constexpr uint32_t kWriteTimeoutMs = 1000;

// A byte on the line is a start bit, eight data bits and a stop bit.
constexpr uint32_t kBitsPerByte = 10;

// How long `bytes` take to cross the line at `baudRate`, rounded up to whole milliseconds.
constexpr uint64_t WireTimeMs(size_t bytes, uint32_t baudRate) {
    return (static_cast<uint64_t>(bytes) * kBitsPerByte * 1000 + baudRate - 1) / baudRate;
}

// Added to a frame's wire time: the tick counter may lag a scheduler tick behind and a UART or
// USB adapter takes a moment to start sending.
constexpr uint64_t kLineStartMarginMs = 20;

// From the start of a write until its last byte has surely left the port.
constexpr uint64_t SendTimeMs(size_t bytes, uint32_t baudRate) {
    return WireTimeMs(bytes, baudRate) + kLineStartMarginMs;
}

// The write bound's share per byte: the whole milliseconds one byte takes, so 0 from 10000 baud
// up. What the rounding leaves out (under 1 ms a byte) fits in kWriteTimeoutMs for any frame.
constexpr uint32_t WriteTimeoutPerByteMs(uint32_t baudRate) {
    return kBitsPerByte * 1000 / baudRate;
}

// A write of `bytes` must have left the port within this long.
constexpr uint64_t WriteBoundMs(size_t bytes, uint32_t baudRate) {
    return kWriteTimeoutMs + static_cast<uint64_t>(bytes) * WriteTimeoutPerByteMs(baudRate);
}

// Millisecond tick counter for reply deadlines and the first sequence number.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual uint64_t NowMs() = 0;
};

// What the printer link needs from the operating system; tests hand in a virtual printer.
class LinkServices {
public:
    virtual ~LinkServices() = default;

    // Opens `comPort` ("COM7", on Linux a device path, or a serial server's
    // rfc2217://ADDRESS:PORT or socket://ADDRESS:PORT) exclusively at `baudRate`. A refusal
    // raises a DriverError that carries it (SystemFailure, OpenPort or SetUpPort, naming the
    // port the system was asked about: on Linux the device file); a failed open leaves nothing
    // open.
    virtual std::unique_ptr<SerialPort> OpenSerialPort(std::u16string_view comPort,
                                                       uint32_t baudRate) = 0;
    virtual TickClock& Clock() = 0;
};

// Whether `text` names a port by its device path, accepted as given beside COMn: on Linux an
// absolute path under /dev/ ("/dev/ttyUSB0", "/dev/serial/by-id/..."); never on Windows.
bool IsDevicePortName(std::u16string_view text);

// The operating system's ports and tick counter.
LinkServices& SystemLinkServices();

}  // namespace quorin::platform

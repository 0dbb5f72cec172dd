#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quorin::platform {

// One open, configured COM port (8N1, no flow control, both buffers purged at open).
// Destroying it closes the port.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // One byte within about kReadTimeoutMs: true when a byte arrived, false when the read
    // timeout passed without one. A failing read raises "Ошибка чтения COM-порта (Windows N)"
    // ("Linux N" on Linux).
    virtual bool ReadByte(uint8_t& byte) = 0;

    // Writes the whole frame within kWriteTimeoutMs. False when the write failed or was cut short.
    virtual bool WriteAll(const uint8_t* data, size_t size) = 0;
};

constexpr uint32_t kReadTimeoutMs = 35;
constexpr uint32_t kWriteTimeoutMs = 1000;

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

    // Opens `comPort` ("COM7", or on Linux a device path) exclusively at `baudRate`. Raises
    // "Не удалось открыть COM7 (Windows N)" or "Не удалось настроить COM7 (Windows N)" (on Linux
    // with the device file and "Linux N"); a failed open leaves nothing open.
    virtual std::unique_ptr<SerialPort> OpenSerialPort(const std::u16string& comPort,
                                                       uint32_t baudRate) = 0;
    virtual TickClock& Clock() = 0;
};

// Whether `text` names a port by its device path, accepted as given beside COMn: on Linux an
// absolute path under /dev/ ("/dev/ttyUSB0", "/dev/serial/by-id/..."); never on Windows.
bool IsDevicePortName(std::u16string_view text);

// The operating system's ports and tick counter.
LinkServices& SystemLinkServices();

}  // namespace quorin::platform

#include "platform/serial_device.h"

#include <windows.h>

#include "common/system_failure.h"
#include "line/line_timing.h"

namespace quorin::platform {

namespace {

using line::kReadTimeoutMs;
using line::kWriteTimeoutMs;
using line::WriteTimeoutPerByteMs;

// Synchronous reads and writes; the timeouts set at open bound every call.
class Win32SerialLine final : public line::PrinterLine {
public:
    explicit Win32SerialLine(HANDLE handle) : handle_(handle) {}
    Win32SerialLine(const Win32SerialLine&) = delete;
    Win32SerialLine& operator=(const Win32SerialLine&) = delete;
    ~Win32SerialLine() override { CloseHandle(handle_); }

    bool ReadByte(uint8_t& byte) override {
        DWORD read = 0;
        if (!ReadFile(handle_, &byte, 1, &read, nullptr)) {
            const DWORD code = GetLastError();
            broken_ = true;
            RaiseSystemFailure(SystemOperation::ReadPort, {}, code);
        }
        return read == 1;
    }

    std::optional<SystemFailure> WriteAll(std::span<const uint8_t> bytes) override {
        if (bytes.size() > MAXDWORD) return WriteFailure(ERROR_INVALID_PARAMETER);
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr)) {
            return WriteFailure(GetLastError());
        }
        // The write time-out cut it short: the port took part of the frame and no more.
        if (written != bytes.size()) return WriteFailure(ERROR_TIMEOUT);
        return std::nullopt;
    }

    // The port driver refuses every call on the handle of a device that went away (a USB adapter
    // pulled); asking for the port's error state is such a call and waits for nothing.
    bool IsBroken() override {
        if (!broken_) {
            DWORD errors = 0;
            if (!ClearCommError(handle_, &errors, nullptr)) broken_ = true;
        }
        return broken_;
    }

private:
    SystemFailure WriteFailure(DWORD code) {
        broken_ = true;
        return SystemFailure{SystemOperation::WritePort, {}, static_cast<uint32_t>(code)};
    }

    HANDLE handle_;
    bool broken_ = false;
};

static_assert(sizeof(DCB) == 28, "the device control block the port driver expects");

// The line as the printer needs it: the given speed, 8N1, no flow control of any kind, DTR and
// RTS left low. Built from nothing so no earlier user of the port can leave a setting behind.
DCB LineSettings(uint32_t baudRate) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = baudRate;
    dcb.fBinary = 1;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

bool ConfigurePort(HANDLE handle, uint32_t baudRate) {
    DCB dcb = LineSettings(baudRate);
    if (!SetCommState(handle, &dcb)) return false;
    // A one-byte read returns at once when a byte waits and empty after the read timeout. A
    // write's bound grows with the frame at slow speeds, so that a long frame is carried whole.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = kReadTimeoutMs;
    timeouts.WriteTotalTimeoutMultiplier = WriteTimeoutPerByteMs(baudRate);
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    if (!SetCommTimeouts(handle, &timeouts)) return false;
    return PurgeComm(handle, PURGE_TXCLEAR | PURGE_RXCLEAR) != FALSE;
}

}  // namespace

bool IsDevicePortName(std::u16string_view) { return false; }

std::unique_ptr<line::PrinterLine> OpenSerialDevice(std::u16string_view comPort,
                                                    uint32_t baudRate) {
    std::u16string path = u"\\\\.\\";
    path += comPort;
    HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        RaiseSystemFailure(SystemOperation::OpenPort, comPort, GetLastError());
    }
    if (!ConfigurePort(handle, baudRate)) {
        const DWORD code = GetLastError();
        CloseHandle(handle);
        RaiseSystemFailure(SystemOperation::SetUpPort, comPort, code);
    }
    try {
        return std::make_unique<Win32SerialLine>(handle);
    } catch (...) {
        CloseHandle(handle);
        throw;
    }
}

}  // namespace quorin::platform

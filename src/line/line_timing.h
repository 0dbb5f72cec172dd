#pragma once

#include <cstddef>
#include <cstdint>

namespace quorin::line {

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

}  // namespace quorin::line

/*
 * Works out when bytes cross a serial line, keeping the moment the line falls free so that later
 * bytes queue behind earlier ones.
 */
#include "support/paced_line.h"

#include <algorithm>

#include "platform/serial_port.h"

namespace quorin::testing {

namespace {
constexpr uint64_t kUnitsPerBit = 1000;
}  // namespace

uint64_t PacedLine::FinishUnits(size_t count, uint64_t atMs) const {
    const uint64_t start = std::max(freeAtUnits_, atMs * baudRate_);
    return start + count * platform::kBitsPerByte * kUnitsPerBit;
}

uint64_t PacedLine::ArrivalMs(size_t count, uint64_t atMs) const {
    if (baudRate_ == 0) return atMs;
    // At 9600 baud one byte takes 10000 units, reported as 2 ms; two take 20000, reported as 3.
    return (FinishUnits(count, atMs) + baudRate_ - 1) / baudRate_;
}

uint64_t PacedLine::Carry(size_t count, uint64_t atMs) {
    if (baudRate_ == 0) return atMs;
    freeAtUnits_ = FinishUnits(count, atMs);
    return (freeAtUnits_ + baudRate_ - 1) / baudRate_;
}

}  // namespace quorin::testing

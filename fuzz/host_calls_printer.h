#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/serial_port.h"

namespace quorin::fuzzing {

// The printer side of a host session. No printer can be reached yet: the session keeps to the
// methods that need none.
class FuzzPrinter {
  public:
    explicit FuzzPrinter(FuzzedDataProvider& input) : input_(input) {}

    platform::LinkServices* Services() { return nullptr; }
    bool Attached() const { return false; }
    void Script() { input_.ConsumeIntegral<uint8_t>(); }

  private:
    FuzzedDataProvider& input_;
};

}  // namespace quorin::fuzzing

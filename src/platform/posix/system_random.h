#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorin::platform {

// Fills `bytes` from the kernel's random source without ever waiting for it: getrandom where the
// kernel has it, /dev/urandom where it does not (kernels before 3.17, as on older enterprise
// systems), and the clock and addresses of this process as the last resort of a root with
// neither, which is still a secret an outside document cannot guess in advance.
void FillWithSystemRandom(std::span<std::byte> bytes);

// A random value that is never 0, which the XML parser reads as "draw a salt yourself".
unsigned long NonZeroRandomSalt();

}  // namespace quorin::platform

#pragma once

namespace quorin {

// Whether the target has vector registers for the compiler's vector extensions. Without them (a
// 32-bit x86 build for any x86 processor) the compiler spells every lane out on its own, which is
// slower than a plain loop over the units, so code that reads text a block at a time reads it unit
// by unit there.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)
inline constexpr bool kVectorLanes = true;
#else
inline constexpr bool kVectorLanes = false;
#endif

}  // namespace quorin

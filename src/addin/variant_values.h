#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "addin/host_abi.h"

namespace quorin {

// The host's string type seen as UTF-16 units.
std::u16string_view HostText(const WCHAR_T* text);

// Writes text into the variant in memory from the host's allocator (2n + 2 bytes, zero
// terminated). Without memory raises messages::kHostMemoryFailure and leaves the variant alone.
void SetVariantString(IMemoryManager* memory, tVariant& variant, std::u16string_view text);

// Copies text into fresh host memory; null when there is no manager or it refuses.
WCHAR_T* CopyToHostMemory(IMemoryManager* memory, std::u16string_view text);

void SetVariantBool(tVariant& variant, bool value);
void SetVariantInt32(tVariant& variant, int32_t value);

// Empty for an empty or null variant, the characters of a string one where the host keeps them
// (they last as long as the call); anything else raises messages::kStringExpected.
std::u16string_view GetVariantString(const tVariant& variant);

// The text form of a setting value: integers in decimal, whole doubles in 0..999999, booleans as
// "true"/"false", made in `formed`; strings unchanged, read where the host keeps them, so a value
// of any length costs no more than its refusal reads of it.
std::u16string_view GetSettingValueText(const tVariant& variant, std::u16string& formed);

}  // namespace quorin

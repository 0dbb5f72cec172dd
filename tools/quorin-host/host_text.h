#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::hostcli {

// Strict UTF-8 to UTF-16: a leading byte-order mark is dropped; overlong forms, encoded
// surrogates, values above U+10FFFF and cut-off sequences are refused. On refusal the result is
// empty and `badOffset` receives the offset of the first byte that could not be decoded.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes, size_t& badOffset);

// UTF-16 to UTF-8 for display; an unpaired surrogate shows as U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

}  // namespace quorin::hostcli

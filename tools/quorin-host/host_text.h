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

// A document file's text: UTF-16, little- or big-endian, when it starts with that byte-order
// mark (as a Windows editor saves "Unicode"), which the host would pass as the same text; else
// UTF-8 as DecodeUtf8 reads it. A UTF-16 file of an odd number of bytes is refused at its last.
std::optional<std::u16string> DecodeDocument(std::string_view bytes, size_t& badOffset);

// Whether a file looks like UTF-16 saved without a byte-order mark: a zero byte among the first
// bytes, where XML text has none.
bool LooksLikeUtf16(std::string_view bytes);

// UTF-16 to UTF-8 for display; an unpaired surrogate shows as U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

}  // namespace quorin::hostcli

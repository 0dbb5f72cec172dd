#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorin {

// Strict RFC 4648 base64 (standard alphabet, padding required, no bits under the padding) as
// encoders write it: ASCII space, TAB, CR and LF anywhere in the text are passed over, so that
// lines wrapped at 76 columns decode. Nothing else outside the alphabet is allowed, and a text with
// nothing but white space is refused.
std::optional<std::string> DecodeBase64Strict(std::u16string_view text);

// At most this many bytes are decoded from a text of `units` units.
constexpr size_t MaxBase64Bytes(size_t units) { return units / 4 * 3 + 2; }

// The same written to `out`, which has room for MaxBase64Bytes(text.size()) bytes: the end of the
// bytes written, or null for a text refused, when what was written is of no use.
char* WriteBase64Strict(std::u16string_view text, char* out);

}  // namespace quorin

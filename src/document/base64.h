#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorin {

// Strict RFC 4648 base64 (standard alphabet, padding required, no bits under the padding) as
// encoders write it: ASCII space, TAB, CR and LF anywhere in the text are passed over, so that
// lines wrapped at 76 columns decode. Nothing else outside the alphabet is allowed, and a text with
// nothing but white space is refused.
std::optional<std::string> DecodeBase64Strict(std::u16string_view text);

// The same appended to `bytes`; false for a text refused, when what was appended is of no use.
bool AppendBase64Strict(std::u16string_view text, std::string& bytes);

}  // namespace quorin

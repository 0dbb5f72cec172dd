#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorin {

// Strict RFC 4648 base64 (standard alphabet, padding required, nothing else allowed).
std::optional<std::string> DecodeBase64Strict(std::u16string_view text);

}  // namespace quorin

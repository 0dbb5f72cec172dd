#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorin::platform {

struct TextSpan {
    size_t start = 0;
    size_t length = 0;

    bool operator==(const TextSpan&) const = default;
};

// Where the XML declaration that opens `text` names an encoding: the span from "encoding" to the
// closing quote of the name. Nothing when the text opens with no declaration, the declaration
// names no encoding, or what comes before the name is not written as XML allows (the parser then
// reports it as it is).
// Blanking the span leaves a well-formed declaration that names no encoding, so a parser reads the
// text as the encoding it is handed, whatever the host's document said.
std::optional<TextSpan> FindEncodingDeclaration(std::string_view text);

}  // namespace quorin::platform

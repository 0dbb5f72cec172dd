#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host_words.h"

namespace quorin::hostcli {

// A document the driver would refuse: its own message, and where the fault is in the tool's
// words (line and column, the element and its number among those of its name, the character the
// printer cannot print and its code point), which the driver's message does not say.
struct DocumentFault {
    std::u16string message;
    std::string place;
};

// Compiles the document as the driver does, before any port is opened; nothing when the driver
// would take it.
std::optional<DocumentFault> FindDocumentFault(std::u16string_view text, const Words& words);

}  // namespace quorin::hostcli

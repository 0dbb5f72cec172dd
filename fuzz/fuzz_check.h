#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorin::fuzzing {

// A broken property is a finding: say which one and stop, so libFuzzer keeps the input.
[[noreturn]] inline void Finding(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "FINDING: %s %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

inline void Require(bool holds, const char* what, std::string_view detail = {}) {
    if (!holds) Finding(what, detail);
}

// Readable UTF-8 of a driver message for the finding's report.
std::string Utf8(std::u16string_view text);

// True when `message` is a message the document compiler may raise: a fixed text, or a fixed
// prefix followed by what the message names.
bool IsDocumentMessage(std::u16string_view message);

}  // namespace quorin::fuzzing

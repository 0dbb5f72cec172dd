#include "library_choice.h"

#include <charconv>
#include <optional>

namespace quorin::hostcli {

namespace {

// The numbers of a version written as decimal numbers joined by dots; nothing for other text.
std::optional<std::vector<unsigned long>> VersionNumbers(std::string_view text) {
    std::vector<unsigned long> numbers;
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    for (;;) {
        unsigned long number = 0;
        const auto [next, error] = std::from_chars(position, end, number);
        // An empty part, as in "1..2" or after a final dot, fails here, and so does a number too
        // large for unsigned long.
        if (error != std::errc{} || next == position) return std::nullopt;
        numbers.push_back(number);
        if (next == end) return numbers;
        if (*next != '.') return std::nullopt;
        position = next + 1;
    }
}

}  // namespace

std::string ChooseLibraryName(std::string_view plainName, const std::vector<std::string>& names) {
    const size_t dot = plainName.rfind('.');
    const std::string_view stem = plainName.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : plainName.substr(dot);

    std::string chosen(plainName);
    std::vector<unsigned long> newest;
    for (const std::string& name : names) {
        const std::string_view candidate = name;
        // The size test demands at least one character of version and keeps the length passed to
        // substr below from wrapping around.
        if (candidate.size() <= stem.size() + 1 + extension.size() ||
            !candidate.starts_with(stem) || candidate[stem.size()] != '-' ||
            !candidate.ends_with(extension)) {
            continue;
        }
        const auto version = VersionNumbers(candidate.substr(
            stem.size() + 1, candidate.size() - stem.size() - 1 - extension.size()));
        // An empty list is less than any version, so the first one found wins; an equal version
        // later in the list does not replace it.
        if (version && *version > newest) {
            newest = *version;
            chosen = name;
        }
    }
    return chosen;
}

}  // namespace quorin::hostcli

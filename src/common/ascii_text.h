#pragma once

#include <string>
#include <string_view>

namespace quorin {

// Letter case of ASCII letters only: a letter of another script that looks like a Latin one is
// left as it is, so it never matches the Latin letter.

template <typename Char>
constexpr Char AsciiUppercase(Char c) {
    return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

template <typename Char>
constexpr Char AsciiLowercase(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
std::basic_string<Char> AsciiUppercase(std::basic_string_view<Char> text) {
    std::basic_string<Char> upper(text);
    for (Char& c : upper) c = AsciiUppercase(c);
    return upper;
}

template <typename Char>
constexpr bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> left,
                                       std::basic_string_view<Char> right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (AsciiUppercase(left[i]) != AsciiUppercase(right[i])) return false;
    }
    return true;
}

}  // namespace quorin

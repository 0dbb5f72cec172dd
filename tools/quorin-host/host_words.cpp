#include "host_words.h"

namespace quorin::hostcli {

const Words& WordsFor(std::string_view languageCode) {
    // The driver's rule: no code keeps Russian; otherwise the first two letters, in either case,
    // decide, and a code of one letter names another language.
    if (languageCode.empty()) return kRussianWords;
    if (languageCode.size() < 2) return kEnglishWords;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(languageCode[0]) == 'r' && lower(languageCode[1]) == 'u') return kRussianWords;
    return kEnglishWords;
}

std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string filled;
    auto next = values.begin();
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '{' && at + 1 < text.size() && text[at + 1] == '}' &&
            next != values.end()) {
            filled += *next++;
            ++at;
        } else {
            filled += text[at];
        }
    }
    return filled;
}

}  // namespace quorin::hostcli

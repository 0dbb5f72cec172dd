#include "host_words.h"

#include "common/ascii_text.h"

namespace quorin::hostcli {

const Words& WordsFor(std::string_view languageCode) {
    // The driver's rule: no code keeps Russian; otherwise the first two letters, in either case,
    // decide, and a code of one letter names another language.
    if (languageCode.empty()) return kRussianWords;
    if (languageCode.size() < 2) return kEnglishWords;
    if (EqualsIgnoringAsciiCase(languageCode.substr(0, 2), std::string_view("ru"))) {
        return kRussianWords;
    }
    return kEnglishWords;
}

bool SpeaksLanguage(std::string_view languageCode) {
    if (languageCode.size() < 2 ||
        (languageCode.size() > 2 && languageCode[2] != '_' && languageCode[2] != '-')) {
        return false;
    }
    const std::string_view language = languageCode.substr(0, 2);
    return EqualsIgnoringAsciiCase(language, std::string_view("ru")) ||
           EqualsIgnoringAsciiCase(language, std::string_view("en"));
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

/*
 * Puts a refused file into words: the phrase FileCodeWord finds for the code, followed by system
 * and number, or the refusal's own text when there is none.
 */
#include "system_reason.h"

#include "common/system_failure.h"
#include "common/unicode_text.h"
#include "system_code_words.h"

namespace quorin::hostcli {

std::string SystemReason(const SystemRefusal& refusal, const Words& words) {
    const auto phrase = FileCodeWord(kSystemName, refusal.code);
    if (phrase == nullptr) return refusal.text;
    return std::string(words.*phrase) + " (" + Utf16ToUtf8ForDisplay(kSystemName) + " " +
           std::to_string(refusal.code) + ")";
}

}  // namespace quorin::hostcli

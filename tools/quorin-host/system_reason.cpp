#include "system_reason.h"

#include <array>

#include "common/system_failure.h"
#include "common/unicode_text.h"

namespace quorin::hostcli {

namespace {

struct FileCodeEntry {
    std::u16string_view system;
    uint32_t code;
    std::string_view Words::*phrase;
};

// The refusals a technician meets naming a document or a library.
constexpr std::array kFileCodes = {
    FileCodeEntry{u"Linux", 1, &Words::fileDenied},       // EPERM
    FileCodeEntry{u"Linux", 2, &Words::fileMissing},      // ENOENT
    FileCodeEntry{u"Linux", 13, &Words::fileDenied},      // EACCES
    FileCodeEntry{u"Linux", 20, &Words::fileMissing},     // ENOTDIR
    FileCodeEntry{u"Windows", 2, &Words::fileMissing},    // ERROR_FILE_NOT_FOUND
    FileCodeEntry{u"Windows", 3, &Words::fileMissing},    // ERROR_PATH_NOT_FOUND
    FileCodeEntry{u"Windows", 5, &Words::fileDenied},     // ERROR_ACCESS_DENIED
    FileCodeEntry{u"Windows", 126, &Words::fileMissing},  // ERROR_MOD_NOT_FOUND
};

}  // namespace

std::string SystemReason(const SystemRefusal& refusal, const Words& words) {
    for (const FileCodeEntry& entry : kFileCodes) {
        if (entry.system == kSystemName && entry.code == refusal.code) {
            return std::string(words.*entry.phrase) + " (" + Utf16ToUtf8ForDisplay(kSystemName) +
                   " " + std::to_string(refusal.code) + ")";
        }
    }
    return refusal.text;
}

}  // namespace quorin::hostcli

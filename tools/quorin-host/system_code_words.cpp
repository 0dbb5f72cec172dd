#include "system_code_words.h"

#include <array>
#include <span>

namespace quorin::hostcli {

namespace {

struct SystemCodeEntry {
    std::u16string_view system;
    uint32_t code;
    std::string_view Words::*phrase;
};

// The codes a technician meets at a port or a serial server: errno values on Linux, GetLastError
// and Winsock codes on Windows.
constexpr std::array kPortCodes = {
    SystemCodeEntry{u"Linux", 1, &Words::codePermissionDenied},   // EPERM
    SystemCodeEntry{u"Linux", 2, &Words::codeNoSuchDevice},       // ENOENT
    SystemCodeEntry{u"Linux", 5, &Words::codeInputOutput},        // EIO
    SystemCodeEntry{u"Linux", 6, &Words::codeNoSuchDevice},       // ENXIO
    SystemCodeEntry{u"Linux", 13, &Words::codePermissionDenied},  // EACCES
    SystemCodeEntry{u"Linux", 16, &Words::codeBusy},              // EBUSY
    SystemCodeEntry{u"Linux", 19, &Words::codeNoSuchDevice},      // ENODEV
    SystemCodeEntry{u"Linux", 32, &Words::codeReset},             // EPIPE
    SystemCodeEntry{u"Linux", 101, &Words::codeUnreachable},      // ENETUNREACH
    SystemCodeEntry{u"Linux", 104, &Words::codeReset},            // ECONNRESET
    SystemCodeEntry{u"Linux", 110, &Words::codeTimedOut},         // ETIMEDOUT
    SystemCodeEntry{u"Linux", 111, &Words::codeRefused},          // ECONNREFUSED
    SystemCodeEntry{u"Linux", 113, &Words::codeUnreachable},      // EHOSTUNREACH
    SystemCodeEntry{u"Windows", 2, &Words::codeNoSuchDevice},     // ERROR_FILE_NOT_FOUND
    SystemCodeEntry{u"Windows", 3, &Words::codeNoSuchDevice},     // ERROR_PATH_NOT_FOUND
    SystemCodeEntry{u"Windows", 5, &Words::codeAccessDenied},     // ERROR_ACCESS_DENIED
    SystemCodeEntry{u"Windows", 31, &Words::codeDeviceFailed},    // ERROR_GEN_FAILURE
    SystemCodeEntry{u"Windows", 121, &Words::codeTimedOut},       // ERROR_SEM_TIMEOUT
    SystemCodeEntry{u"Windows", 1167, &Words::codeNoSuchDevice},  // ERROR_DEVICE_NOT_CONNECTED
    SystemCodeEntry{u"Windows", 10051, &Words::codeUnreachable},  // WSAENETUNREACH
    SystemCodeEntry{u"Windows", 10054, &Words::codeReset},        // WSAECONNRESET
    SystemCodeEntry{u"Windows", 10060, &Words::codeTimedOut},     // WSAETIMEDOUT
    SystemCodeEntry{u"Windows", 10061, &Words::codeRefused},      // WSAECONNREFUSED
    SystemCodeEntry{u"Windows", 10065, &Words::codeUnreachable},  // WSAEHOSTUNREACH
};

// The refusals a technician meets naming a document or a library.
constexpr std::array kFileCodes = {
    SystemCodeEntry{u"Linux", 1, &Words::fileDenied},       // EPERM
    SystemCodeEntry{u"Linux", 2, &Words::fileMissing},      // ENOENT
    SystemCodeEntry{u"Linux", 13, &Words::fileDenied},      // EACCES
    SystemCodeEntry{u"Linux", 20, &Words::fileMissing},     // ENOTDIR
    SystemCodeEntry{u"Windows", 2, &Words::fileMissing},    // ERROR_FILE_NOT_FOUND
    SystemCodeEntry{u"Windows", 3, &Words::fileMissing},    // ERROR_PATH_NOT_FOUND
    SystemCodeEntry{u"Windows", 5, &Words::fileDenied},     // ERROR_ACCESS_DENIED
    SystemCodeEntry{u"Windows", 126, &Words::fileMissing},  // ERROR_MOD_NOT_FOUND
};

std::string_view Words::*Find(std::span<const SystemCodeEntry> table, std::u16string_view system,
                              uint32_t code) {
    for (const SystemCodeEntry& entry : table) {
        if (entry.system == system && entry.code == code) return entry.phrase;
    }
    return nullptr;
}

}  // namespace

std::string_view Words::*PortCodeWord(std::u16string_view system, uint32_t code) {
    return Find(kPortCodes, system, code);
}

std::string_view Words::*FileCodeWord(std::u16string_view system, uint32_t code) {
    return Find(kFileCodes, system, code);
}

}  // namespace quorin::hostcli

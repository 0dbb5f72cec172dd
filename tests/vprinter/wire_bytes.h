#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Frames in the tests are written out byte for byte, piece by piece as the fields go: SOH, LEN
// (with SEQ and CMD after it), DATA, EOT, STATUS, ENQ, BCC, ETX.
namespace vprinter_test {

inline std::string Bytes(std::initializer_list<std::string_view> pieces) {
    std::string bytes;
    for (const std::string_view piece : pieces) bytes.append(piece);
    return bytes;
}

inline const std::string kNul(1, '\0');
// A reply's STATUS with no flag set.
inline const std::string kNoStatus(8, '\0');

}  // namespace vprinter_test

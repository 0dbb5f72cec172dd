#include "document/base64.h"

#include <cstdint>

namespace quorin {

namespace {

constexpr int kNotInAlphabet = -1;
constexpr char16_t kPad = u'=';
constexpr size_t kQuantumChars = 4;

int SextetOf(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return kNotInAlphabet;
}

bool IsSkippedWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The URL-safe alphabet, a missing pad and non-zero bits under the pad are refused: apart from
// where white space stands, only the one canonical spelling of the bytes is accepted.
std::optional<std::string> DecodeCompactBase64(std::u16string_view text) {
    if (text.empty() || text.size() % kQuantumChars != 0) return std::nullopt;

    size_t padding = 0;
    if (text.back() == kPad) padding = text[text.size() - 2] == kPad ? 2 : 1;

    std::string bytes;
    bytes.reserve(text.size() / kQuantumChars * 3);
    for (size_t start = 0; start < text.size(); start += kQuantumChars) {
        const bool last = start + kQuantumChars == text.size();
        const size_t dataChars = last ? kQuantumChars - padding : kQuantumChars;
        uint32_t group = 0;
        for (size_t i = 0; i < kQuantumChars; ++i) {
            int sextet = 0;
            if (i < dataChars) {
                sextet = SextetOf(text[start + i]);
                if (sextet == kNotInAlphabet) return std::nullopt;
            }
            group = (group << 6) | static_cast<uint32_t>(sextet);
        }
        const uint8_t first = static_cast<uint8_t>(group >> 16);
        const uint8_t second = static_cast<uint8_t>(group >> 8);
        const uint8_t third = static_cast<uint8_t>(group);
        bytes.push_back(static_cast<char>(first));
        if (dataChars == 4) {
            bytes.push_back(static_cast<char>(second));
            bytes.push_back(static_cast<char>(third));
        } else if (dataChars == 3) {
            if (third != 0) return std::nullopt;
            bytes.push_back(static_cast<char>(second));
        } else if (second != 0 || third != 0) {
            return std::nullopt;
        }
    }
    return bytes;
}

}  // namespace

std::optional<std::string> DecodeBase64Strict(std::u16string_view text) {
    // Values are short (a barcode holds at most 400 bytes), so dropping the white space into a
    // copy first keeps the decoder itself simple.
    std::u16string compact;
    compact.reserve(text.size());
    for (char16_t c : text) {
        if (!IsSkippedWhiteSpace(c)) compact.push_back(c);
    }
    return DecodeCompactBase64(compact);
}

}  // namespace quorin

#include "document/base64.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorin {

namespace {

constexpr int kNotInAlphabet = -1;
constexpr char16_t kPad = u'=';
constexpr size_t kQuantumChars = 4;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 128> kSextets = [] {
    std::array<int8_t, 128> sextets{};
    sextets.fill(kNotInAlphabet);
    for (size_t i = 0; i < kAlphabet.size(); ++i) {
        sextets[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    return sextets;
}();

int SextetOf(char16_t c) { return c < kSextets.size() ? kSextets[c] : kNotInAlphabet; }

bool IsSkippedWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Appends the bytes of one group of four characters, of which the first `dataChars` carry data and
// the rest are padding; false for a character outside the alphabet or bits set under the padding.
bool AppendQuartet(const char16_t* quartet, size_t dataChars, std::string& bytes) {
    uint32_t group = 0;
    for (size_t i = 0; i < kQuantumChars; ++i) {
        int sextet = 0;
        if (i < dataChars) {
            sextet = SextetOf(quartet[i]);
            if (sextet == kNotInAlphabet) return false;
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
        if (third != 0) return false;
        bytes.push_back(static_cast<char>(second));
    } else if (second != 0 || third != 0) {
        return false;
    }
    return true;
}

}  // namespace

bool AppendBase64Strict(std::u16string_view text, std::string& bytes) {
    // The URL-safe alphabet, a missing pad and non-zero bits under the pad are refused: apart from
    // where white space stands, only the one canonical spelling of the bytes is accepted. Padding
    // ends the text; only white space may follow it.
    char16_t quartet[kQuantumChars];
    size_t filled = 0;
    bool anyQuartet = false;
    bool padded = false;
    for (char16_t c : text) {
        if (IsSkippedWhiteSpace(c)) continue;
        if (padded) return false;
        quartet[filled++] = c;
        if (filled < kQuantumChars) continue;
        filled = 0;
        anyQuartet = true;
        const size_t padding = quartet[3] != kPad ? 0 : quartet[2] == kPad ? 2 : 1;
        if (!AppendQuartet(quartet, kQuantumChars - padding, bytes)) return false;
        padded = padding != 0;
    }
    return anyQuartet && filled == 0;
}

std::optional<std::string> DecodeBase64Strict(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / kQuantumChars * 3);
    if (!AppendBase64Strict(text, bytes)) return std::nullopt;
    return bytes;
}

}  // namespace quorin

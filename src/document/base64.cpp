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

}  // namespace

char* WriteBase64Strict(std::u16string_view text, char* out) {
    // The URL-safe alphabet, a missing pad and non-zero bits under the pad are refused: apart from
    // where white space stands, only the one canonical spelling of the bytes is accepted. Padding
    // fills the last group of four after two or three characters of data, and ends the text.
    uint32_t group = 0;
    size_t dataChars = 0;
    size_t padding = 0;
    bool anyGroup = false;
    for (char16_t c : text) {
        const int sextet = SextetOf(c);
        if (sextet != kNotInAlphabet) {
            if (padding != 0) return nullptr;
            group = (group << 6) | static_cast<uint32_t>(sextet);
            if (++dataChars < kQuantumChars) continue;
            *out++ = static_cast<char>(group >> 16);
            *out++ = static_cast<char>(group >> 8);
            *out++ = static_cast<char>(group);
            group = 0;
            dataChars = 0;
            anyGroup = true;
        } else if (c == kPad) {
            if (dataChars < 2 || dataChars + padding >= kQuantumChars) return nullptr;
            ++padding;
        } else if (!IsSkippedWhiteSpace(c)) {
            return nullptr;
        }
    }
    if (padding == 0) return anyGroup && dataChars == 0 ? out : nullptr;
    if (dataChars + padding != kQuantumChars) return nullptr;
    if (dataChars == 2) {
        // Twelve bits: one byte, and four bits under the pad.
        if ((group & 0xF) != 0) return nullptr;
        *out++ = static_cast<char>(group >> 4);
    } else {
        // Eighteen bits: two bytes, and two bits under the pad.
        if ((group & 0x3) != 0) return nullptr;
        *out++ = static_cast<char>(group >> 10);
        *out++ = static_cast<char>(group >> 2);
    }
    return out;
}

std::optional<std::string> DecodeBase64Strict(std::u16string_view text) {
    std::string bytes(MaxBase64Bytes(text.size()), '\0');
    const char* end = WriteBase64Strict(text, bytes.data());
    if (end == nullptr) return std::nullopt;
    bytes.resize(static_cast<size_t>(end - bytes.data()));
    return bytes;
}

}  // namespace quorin

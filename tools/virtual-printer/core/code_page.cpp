/*
 * Converts between code page 1251 and UTF-8 and checks UTF-8 for validity. One table and one
 * contiguous range of letters serve both directions: Cp1251CodePoint looks a byte up, and
 * Utf8ToCp1251 searches the same table backwards. The two directions treat trouble differently: an
 * undefined byte becomes a replacement character, while text that is invalid or does not fit the
 * code page is refused as a whole. NextUtf8 does the strict decoding for both Utf8ToCp1251 and
 * IsValidUtf8.
 */
#include "core/code_page.h"

#include <array>
#include <cstdint>

namespace vprinter {
namespace {

// Upper half of code page 1251 from 0x80 to 0xBF; 0xC0..0xFF are the contiguous Cyrillic
// letters U+0410..U+044F. Zero marks the undefined byte.
constexpr std::array<char16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

// Decodes one character at pos, which must be inside the text, and moves pos past it. On failure
// pos stays where it was, so a caller has to stop or it would meet the same bytes again.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The high bits of the lead byte tell how many bytes follow, and the rest of it starts the
    // value. A stray continuation byte such as 0x80 matches no pattern and is refused.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // The last continuation byte would be at pos + extra, so a character cut off by the end of the
    // text is refused before anything beyond it is read.
    if (pos + extra >= text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 and
        // then to 0x20AC, the euro sign.
        value = (value << 6) | (next & 0x3F);
    }
    // Indexed by the number of continuation bytes: the smallest value that needs that many. C0 80
    // decodes to 0, below 0x80, and is refused as an overlong form; surrogates and values above
    // 0x10FFFF are refused too.
    constexpr std::array<char32_t, 4> kSmallest = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += extra + 1;
    return value;
}

}  // namespace

std::optional<char32_t> Cp1251CodePoint(unsigned char byte) {
    if (byte < 0x80) {
        return byte;
    }
    if (byte >= 0xC0) {
        // The letters are contiguous, so an offset is enough: 0xC0 gives U+0410 and 0xFF gives
        // U+044F.
        return static_cast<char32_t>(0x0410 + (byte - 0xC0));
    }
    const char16_t mapped = kUpperHalf[byte - 0x80];
    if (mapped == 0) {
        return std::nullopt;
    }
    return mapped;
}

// Chooses one to four bytes by the size of cp and does not check it, so the caller must pass a
// valid code point. U+0410 becomes D0 90.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Two bytes per input byte covers Cyrillic letters; the string grows by itself for characters
    // that need three.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const auto cp = Cp1251CodePoint(byte);
        // An undefined byte becomes U+FFFD, so the conversion never fails and no byte disappears
        // unnoticed.
        AppendUtf8(out, cp ? *cp : char32_t{0xFFFD});
    }
    return out;
}

// All or nothing: a single invalid sequence or a character outside the code page gives nullopt,
// not a shortened text. Empty text gives an empty string.
std::optional<std::string> Utf8ToCp1251(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto cp = NextUtf8(text, pos);
        if (!cp) {
            return std::nullopt;
        }
        if (*cp < 0x80) {
            out.push_back(static_cast<char>(*cp));
            continue;
        }
        if (*cp >= 0x0410 && *cp <= 0x044F) {
            out.push_back(static_cast<char>(0xC0 + (*cp - 0x0410)));
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
            if (kUpperHalf[i] != 0 && kUpperHalf[i] == *cp) {
                // The table starts at byte 0x80, so the index leads straight back to the byte: the
                // euro sign is found at index 8 and becomes 0x88.
                out.push_back(static_cast<char>(0x80 + i));
                found = true;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    return out;
}

// Empty input is valid. The loop ends because each successful NextUtf8 moves at forward by at
// least one byte.
bool IsValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (!NextUtf8(bytes, at)) return false;
    }
    return true;
}

}  // namespace vprinter

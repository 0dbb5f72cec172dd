/*
 * Turns file bytes into UTF-16 and UTF-16 back into UTF-8 for display. DecodeDocument assembles
 * the code units itself when a UTF-16 mark leads the bytes and hands all other input to
 * DecodeUtf8. Both report a failure as an empty result with an offset counted from the start of
 * the bytes given, mark included.
 */
#include "host_text.h"

#include "common/unicode_text.h"

namespace quorin::hostcli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<std::u16string> DecodeUtf8(std::string_view bytes, size_t& badOffset) {
    const size_t start =
        bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    std::optional<std::u16string> text = Utf8ToUtf16(bytes.substr(start), &badOffset);
    // The decoder saw the text without its mark, so the 3 skipped bytes are added back: offset 4
    // after a mark becomes 7.
    if (!text) badOffset += start;
    return text;
}

namespace {

constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
constexpr std::string_view kBigEndianMark = "\xFE\xFF";

bool StartsWithUtf16Mark(std::string_view bytes) {
    return bytes.starts_with(kLittleEndianMark) || bytes.starts_with(kBigEndianMark);
}

}  // namespace

std::optional<std::u16string> DecodeDocument(std::string_view bytes, size_t& badOffset) {
    if (!StartsWithUtf16Mark(bytes)) return DecodeUtf8(bytes, badOffset);
    const bool little = bytes.starts_with(kLittleEndianMark);
    if (bytes.size() % 2 != 0) {
        badOffset = bytes.size() - 1;
        return std::nullopt;
    }
    std::u16string text;
    // The size is even and at least 2 here, so leaving out the mark's own unit cannot wrap below
    // zero.
    text.reserve(bytes.size() / 2 - 1);
    for (size_t at = 2; at < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        // Bytes 41 04 give 0x0441 in little-endian order and 0x4104 in big-endian order.
        text.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
    }
    return text;
}

bool LooksLikeUtf16(std::string_view bytes) {
    constexpr size_t kLooked = 64;
    return !StartsWithUtf16Mark(bytes) &&
           bytes.substr(0, kLooked).find('\0') != std::string_view::npos;
}

std::string EncodeUtf8(std::u16string_view text) { return Utf16ToUtf8ForDisplay(text); }

}  // namespace quorin::hostcli

/*
 * Converts text between UTF-8 and UTF-16 through the shared Unicode helpers, handling the
 * byte-order mark itself.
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
    // The decoder counted from after the mark: its offset 2 is byte 5 of the caller's input.
    if (!text) badOffset += start;
    return text;
}

std::string EncodeUtf8(std::u16string_view text) { return Utf16ToUtf8ForDisplay(text); }

}  // namespace quorin::hostcli

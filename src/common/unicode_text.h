#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorin {

// UTF-16 to UTF-8, strictly: nothing when `text` holds an unpaired surrogate, and `badIndex`
// (when given) receives the index of the first one.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text, size_t* badIndex = nullptr);

// UTF-16 to UTF-8 for showing to a person: an unpaired surrogate shows as U+FFFD.
std::string Utf16ToUtf8ForDisplay(std::u16string_view text);

// UTF-8 to UTF-16, strictly: overlong forms, encoded surrogates, values above U+10FFFF and
// cut-off sequences give nothing, and `badOffset` (when given) receives the offset of the first
// byte that could not be decoded. A byte-order mark is a character like any other here.
std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes, size_t* badOffset = nullptr);

// The first `count` characters of `text`, or all of it when it has no more: a surrogate pair is
// one character and is never cut apart, an unpaired surrogate counts as one. Reads no further
// into `text` than that.
std::u16string_view LeadingCharacters(std::u16string_view text, size_t count);

// The units of a NUL-terminated UTF-16 string in front of its terminator, counted eight at a
// time: parsers hand every attribute value over so, and a printed line runs over all of them.
size_t TerminatedLength(const char16_t* text);

}  // namespace quorin

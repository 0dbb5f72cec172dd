/*
 * Converts text between UTF-16 and UTF-8 and measures UTF-16 strings by characters or up to their
 * terminator. Both conversions to UTF-8 run through one walk and differ only in the callback that
 * decides whether an unpaired surrogate ends it or is replaced. The way back checks each sequence
 * in full before appending its character, so a strict conversion returns either the whole text or
 * nothing. No state is kept between calls.
 */
#include "common/unicode_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/vector_lanes.h"

namespace quorin {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kFirstHighSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastSurrogate = 0xDFFF;

constexpr bool IsSurrogate(char32_t unit) {
    return unit >= kFirstHighSurrogate && unit <= kLastSurrogate;
}
constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
}
constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= kFirstLowSurrogate && unit <= kLastSurrogate;
}

// Expects a code point already checked by the caller: surrogates and values above U+10FFFF would
// be encoded without complaint. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < kFirstSupplementary) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < kFirstSupplementary) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // The offset left has twenty bits, ten for each surrogate: U+1F600 leaves 0xF600, which gives
    // D83D and DE00.
    codePoint -= kFirstSupplementary;
    out.push_back(static_cast<char16_t>(kFirstHighSurrogate + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(kFirstLowSurrogate + (codePoint & 0x3FF)));
}

// Walks `text` by code point; an unpaired surrogate goes to `unpaired`, which returns false to
// stop the walk.
template <typename Unpaired>
bool EncodeUtf8(std::u16string_view text, std::string& out, Unpaired unpaired) {
    // Exact for ASCII; other text needs up to three bytes a unit and lets the string grow.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        char32_t codePoint = text[at];
        if (IsHighSurrogate(codePoint) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            codePoint = kFirstSupplementary + ((codePoint - kFirstHighSurrogate) << 10) +
                        (static_cast<char32_t>(text[at + 1]) - kFirstLowSurrogate);
            ++at;
        } else if (IsSurrogate(codePoint)) {
            // A high surrogate at the very end of the text lands here too, as does a low one with
            // no high one before it.
            if (!unpaired(at)) return false;
            codePoint = kReplacementCharacter;
        }
        AppendUtf8(out, codePoint);
    }
    return true;
}

}  // namespace

std::optional<std::string> Utf16ToUtf8(std::u16string_view text, size_t* badIndex) {
    std::string out;
    const bool whole = EncodeUtf8(text, out, [badIndex](size_t at) {
        if (badIndex != nullptr) *badIndex = at;
        return false;
    });
    if (!whole) return std::nullopt;
    return out;
}

std::string Utf16ToUtf8ForDisplay(std::u16string_view text) {
    std::string out;
    EncodeUtf8(text, out, [](size_t) { return true; });
    return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes, size_t* badOffset) {
    // The offset reported is that of the sequence's first byte, even when a later byte is at
    // fault: 41 E2 28 A1 reports 1.
    const auto refuse = [badOffset](size_t at) {
        if (badOffset != nullptr) *badOffset = at;
        return std::nullopt;
    };
    std::u16string out;
    // Enough for any input: sequences of one to three bytes give one unit and those of four give
    // two, so units never outnumber bytes.
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        size_t length;
        char32_t codePoint;
        // The lowest value each length may carry rules out overlong forms.
        char32_t lowest;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
            lowest = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
            lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
            lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
            lowest = kFirstSupplementary;
        } else {
            // A continuation byte with no lead before it (80 to BF) and the bytes F8 to FF end
            // here.
            return refuse(at);
        }
        // Must come before the loop below, which reads the continuation bytes without checking the
        // end again.
        if (bytes.size() - at < length) return refuse(at);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80) return refuse(at);
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // C0 AF decodes to 0x2F, below the 0x80 its length requires; ED A0 80 gives the surrogate
        // D800, and F4 90 80 80 gives 0x110000. Each is refused.
        if (codePoint < lowest || codePoint > kLastCodePoint || IsSurrogate(codePoint)) {
            return refuse(at);
        }
        AppendUtf16(out, codePoint);
        at += length;
    }
    return out;
}

// The string is read in aligned blocks of sixteen bytes, which never cross a page, so the block
// that holds the terminator is read whole, as the C library reads its own strings; the address
// checker is told not to count the bytes past the terminator as a fault.
std::u16string_view LeadingCharacters(std::u16string_view text, size_t count) {
    size_t units = 0;
    for (; count > 0 && units < text.size(); --count) {
        const bool pair = IsHighSurrogate(text[units]) && units + 1 < text.size() &&
                          IsLowSurrogate(text[units + 1]);
        units += pair ? 2 : 1;
    }
    return text.substr(0, units);
}

// `text` must not be null, must be aligned for char16_t and must have a terminator, since nothing
// else ends the search.
__attribute__((no_sanitize("address"))) size_t TerminatedLength(const char16_t* text) {
    using Lanes = uint16_t __attribute__((vector_size(16), aligned(16), may_alias));
    constexpr size_t kLanes = sizeof(Lanes) / sizeof(char16_t);
    static_assert(sizeof(Lanes) == 2 * sizeof(uint64_t));
    if (!kVectorLanes) return std::char_traits<char16_t>::length(text);
    const auto address = reinterpret_cast<uintptr_t>(text);
    // Rounding down to a multiple of sixteen may put the block's start before the string; `before`
    // counts those units, 3 for an address ending in 6.
    const auto* block = reinterpret_cast<const Lanes*>(address & ~uintptr_t{sizeof(Lanes) - 1});
    const auto before = static_cast<uint16_t>((address % sizeof(Lanes)) / sizeof(char16_t));
    constexpr Lanes kIndex = {0, 1, 2, 3, 4, 5, 6, 7};
    // Units in front of the string, in its first block, do not count.
    Lanes terminators = (*block == 0) & (kIndex >= before);
    uint64_t halves[2];
    for (;;) {
        std::memcpy(halves, &terminators, sizeof halves);
        if ((halves[0] | halves[1]) != 0) break;
        ++block;
        // Later blocks lie wholly past the string's start, so they need no mask.
        terminators = *block == 0;
    }
    size_t lane = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // A matching lane is sixteen one bits, so the trailing zeros divided by 16 number the
        // first match within its half. A terminator in lane 5 leaves the first half zero and 16
        // trailing zeros in the second: 4 + 1 = 5.
        lane = halves[0] != 0 ? std::countr_zero(halves[0]) / 16
                              : kLanes / 2 + std::countr_zero(halves[1]) / 16;
    } else {
        while (terminators[lane] == 0) ++lane;
    }
    // Subtracting `text` itself leaves out the units in front of it: with 3 of them and the
    // terminator in lane 5 of the first block, the length is 2.
    return static_cast<size_t>(reinterpret_cast<const char16_t*>(block) + lane - text);
}

}  // namespace quorin

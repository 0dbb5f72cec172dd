/*
 * Tests two UTF-16 strings for equality regardless of case, folding both sides to uppercase unit
 * by unit and stopping at the first difference. The folding uses fixed ranges and no locale, so
 * the process's language settings cannot change the result.
 */
#include "platform/text_compare.h"

namespace quorin::platform {

namespace {

// Simple uppercase mapping of one UTF-16 unit for the scripts the host's names use: Latin
// (with Latin-1 and Latin Extended-A), Greek and Cyrillic.
char16_t SimpleUppercase(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c < 0x80) return c;
    // U+00F7 is the division sign, not a letter; U+00E9 becomes U+00C9.
    if ((c >= 0x00E0 && c <= 0x00FE && c != 0x00F7)) return static_cast<char16_t>(c - 0x20);
    if (c == 0x00FF) return 0x0178;
    if (c >= 0x0100 && c <= 0x017F) {
        // Latin Extended-A pairs capital/small letters; the odd blocks start one later.
        const bool oddPairs = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
        // Must come before the parity rules, which would turn this odd unit into U+0130.
        if (c == 0x0131) return u'I';
        // Here capitals are odd: U+013A gives U+0139, while U+0139 stays.
        if (oddPairs) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        if (c == 0x0138 || c == 0x0149 || c == 0x017F) return c;
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) return static_cast<char16_t>(c - 0x20);
    // Final sigma folds to the same capital as U+03C3; subtracting 0x20 would give the unassigned
    // U+03A2.
    if (c == 0x03C2) return 0x03A3;
    if (c >= 0x03AC && c <= 0x03CE) {
        switch (c) {
            case 0x03AC:
                return 0x0386;
            case 0x03AD:
                return 0x0388;
            case 0x03AE:
                return 0x0389;
            case 0x03AF:
                return 0x038A;
            case 0x03CC:
                return 0x038C;
            case 0x03CD:
                return 0x038E;
            case 0x03CE:
                return 0x038F;
            default:
                return c;
        }
    }
    if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
    if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) ||
        (c >= 0x04D0 && c <= 0x052F)) {
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    // Capitals are odd in this block, so U+04C2 gives U+04C1.
    if (c >= 0x04C1 && c <= 0x04CE) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    if (c == 0x04CF) return 0x04C0;
    return c;
}

}  // namespace

bool EqualsIgnoreCaseOrdinal(std::u16string_view left, std::u16string_view right) {
    // Folding maps one unit to one unit, so strings of different lengths can never match.
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (SimpleUppercase(left[i]) != SimpleUppercase(right[i])) return false;
    }
    return true;
}

}  // namespace quorin::platform

#include "addin/call_journal.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/unicode_text.h"
#include "journal/journal_record.h"
#include "journal/sha256.h"
#include "platform/text_compare.h"

namespace quorin {

namespace {

namespace kind = journal::kind;

// A longer text an argument carries (a settings description, a setting value of any length) is
// named by its length and its beginning: the journal reads no more of it than that, as the driver
// reads no more of a refused value than its message needs.
constexpr size_t kLongestQuotedText = 200;
constexpr size_t kQuotedBeginning = 64;

std::string DescribeVariant(const tVariant& value, bool document, bool wholeDocument) {
    switch (value.vt) {
        case VTYPE_EMPTY:
            return "empty";
        case VTYPE_NULL:
            return "null";
        case VTYPE_I2:
            return std::to_string(value.shortVal);
        case VTYPE_I4:
            return std::to_string(value.lVal);
        case VTYPE_I8:
            return std::to_string(value.llVal);
        case VTYPE_R8: {
            std::array<char, 40> text{};
            std::snprintf(text.data(), text.size(), "%.17g", value.dblVal);
            return text.data();
        }
        case VTYPE_BOOL:
            return value.bVal ? "true" : "false";
        case VTYPE_PWSTR: {
            if (value.pwstrVal == nullptr && value.wstrLen > 0) return "string:null";
            const std::u16string_view text(reinterpret_cast<const char16_t*>(value.pwstrVal),
                                           value.pwstrVal == nullptr ? 0 : value.wstrLen);
            if (document && !wholeDocument) return DigestOfText("document", text);
            if (!document && text.size() > kLongestQuotedText) {
                return "text:" + std::to_string(text.size()) + ":" +
                       journal::QuoteText(
                           Utf16ToUtf8ForDisplay(LeadingCharacters(text, kQuotedBeginning)));
            }
            return journal::QuoteText(Utf16ToUtf8ForDisplay(text));
        }
        default:
            return "type:" + std::to_string(value.vt);
    }
}

}  // namespace

std::string DigestOfText(std::string_view label, std::u16string_view text) {
    // In pieces, so that a document of millions of units costs no copy of its size.
    constexpr size_t kPieceUnits = 4096;
    journal::Sha256 hash;
    for (std::u16string_view rest = text; !rest.empty();) {
        size_t units = std::min(kPieceUnits, rest.size());
        // A surrogate pair stays whole within one piece.
        if (units < rest.size() && rest[units - 1] >= 0xD800 && rest[units - 1] <= 0xDBFF) {
            --units;
        }
        hash.Add(Utf16ToUtf8ForDisplay(rest.substr(0, units)));
        rest.remove_prefix(units);
    }
    return std::string(label) + ":" + std::to_string(text.size()) +
           ":sha256:" + journal::HexText(hash.Finish());
}

void CallJournal::NoteLookup(long index, std::u16string_view name) noexcept {
    const MethodRow* row = FindMethodRow(index);
    if (row == nullptr) return;
    russianName_[static_cast<size_t>(index)] =
        !platform::EqualsIgnoreCaseOrdinal(name, row->englishName);
}

std::string CallJournal::MethodName(const MethodRow& row) const {
    const auto index = static_cast<size_t>(&row - FindMethodRow(0));
    return Utf16ToUtf8ForDisplay(russianName_[index] ? row.russianName : row.englishName);
}

std::string CallJournal::DescribeArgument(const tVariant& argument, char role) const {
    return DescribeVariant(argument, role == 'd', journal_.wholeDocuments());
}

void CallJournal::Began(long index, const tVariant* arguments) noexcept {
    if (!journal_.on()) return;
    try {
        const MethodRow& row = *FindMethodRow(index);
        std::string detail = MethodName(row);
        // Only what the method reads: an out-argument holds whatever the host left in it.
        for (size_t i = 0; i < row.argumentRoles.size(); ++i) {
            if (row.argumentRoles[i] == 'o') continue;
            detail += " #" + std::to_string(i) + "=" +
                      DescribeArgument(arguments[i], row.argumentRoles[i]);
        }
        journal_.Record(kind::kCall, detail);
    } catch (...) {
    }
}

void CallJournal::Ended(long index, const tVariant& result, const tVariant* arguments, int32_t code,
                        std::u16string_view message) noexcept {
    if (!journal_.on()) return;
    try {
        const MethodRow& row = *FindMethodRow(index);
        std::string detail = MethodName(row);
        const bool failed = result.vt == VTYPE_BOOL && !result.bVal;
        if (failed) {
            detail += " failed " + std::to_string(code) + " " +
                      journal::QuoteText(Utf16ToUtf8ForDisplay(message));
        } else {
            detail += " ok " + DescribeVariant(result, false, false);
            // What a method that succeeded wrote for the host.
            for (size_t i = 0; i < row.argumentRoles.size(); ++i) {
                if (row.argumentRoles[i] != 'o') continue;
                detail += " #" + std::to_string(i) + "=" + DescribeArgument(arguments[i], 'o');
            }
        }
        journal_.Record(kind::kReturn, detail);
    } catch (...) {
    }
    journal_.Flush();
}

}  // namespace quorin

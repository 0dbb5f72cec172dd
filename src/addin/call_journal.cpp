#include "addin/call_journal.h"

#include <array>
#include <cstdio>

#include "common/unicode_text.h"
#include "journal/journal_record.h"
#include "journal/sha256.h"
#include "platform/text_compare.h"

namespace quorin {

namespace {

namespace kind = journal::kind;

// A longer text an argument carries (a settings description) is named by length and digest.
constexpr size_t kLongestQuotedText = 200;

std::string Digest(std::string_view label, std::string_view utf8, size_t characters) {
    return std::string(label) + ":" + std::to_string(characters) +
           ":sha256:" + journal::Sha256Hex(utf8);
}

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
            const std::string utf8 = Utf16ToUtf8ForDisplay(text);
            if (document && !wholeDocument) return Digest("document", utf8, text.size());
            if (!document && text.size() > kLongestQuotedText) {
                return Digest("text", utf8, text.size());
            }
            return journal::QuoteText(utf8);
        }
        default:
            return "type:" + std::to_string(value.vt);
    }
}

}  // namespace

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

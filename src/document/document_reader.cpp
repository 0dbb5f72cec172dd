#include "document/document_reader.h"

#include <cstring>
#include <utility>

#include "common/driver_error.h"
#include "common/messages.h"

namespace quorin {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

[[noreturn]] void FailParserResult(int32_t result) {
    throw DriverError(messages::XmlReadFailed(result));
}

// Every accessor's result passes here, so the check stays apart from the building of the message.
inline void CheckParserResult(int32_t result) {
    if (result < 0) FailParserResult(result);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Most documents hold no surrogate at all, so every text is first searched for one eight units at a
// time, in lanes of a vector register the compiler picks.
bool HoldsSurrogate(std::u16string_view text) {
    using Lanes = uint16_t __attribute__((vector_size(16)));
    constexpr size_t kLanes = sizeof(Lanes) / sizeof(char16_t);
    Lanes found{};
    size_t i = 0;
    for (; i + kLanes <= text.size(); i += kLanes) {
        Lanes units;
        std::memcpy(&units, text.data() + i, sizeof units);
        found |= (units & 0xF800) == 0xD800;
    }
    bool any = false;
    for (size_t lane = 0; lane < kLanes; ++lane) any |= found[lane] != 0;
    for (; i < text.size(); ++i) any |= (text[i] & 0xF800) == 0xD800;
    return any;
}

}  // namespace

bool IsWellFormedUtf16(std::u16string_view text) {
    if (!HoldsSurrogate(text)) return true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0xD800 || text[i] > 0xDFFF) continue;
        if (!IsHighSurrogate(text[i]) || i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) {
            return false;
        }
        ++i;
    }
    return true;
}

DocumentReader::DocumentReader(std::u16string_view text) {
    if (text.size() > kMaxDocumentCodeUnits) throw DriverError(messages::kDocumentTooLarge);
    std::u16string_view view = text;
    if (!view.empty() && view.front() == kByteOrderMark) view.remove_prefix(1);

    // The same texts fail here as fail a strict conversion to UTF-8.
    if (view.empty() || !IsWellFormedUtf16(view)) {
        throw DriverError(messages::kDocumentEncodingInvalid);
    }
    readsLeft_ = view.size() + 1;
    CheckParserResult(platform::CreateXmlPullParser(view, parser_));
}

DocumentReader::DocumentReader(std::unique_ptr<platform::XmlPullParser> parser, size_t inputUnits)
    : parser_(std::move(parser)), readsLeft_(inputUnits + 1) {}

bool DocumentReader::Read() {
    // Every node takes at least one unit of input, so more reads than units means no progress.
    if (readsLeft_ == 0) CheckParserResult(platform::kXmlNoProgress);
    --readsLeft_;
    const int32_t result = parser_->Read(kind_);
    CheckParserResult(result);
    return result != platform::kXmlFalse;
}

void DocumentReader::VisitNodes(platform::XmlNodeVisitor& visitor) {
    const int32_t result = parser_->VisitNodes(visitor);
    if (result != platform::kXmlFalse) {
        CheckParserResult(result);
        return;
    }
    while (Read()) visitor.Visit(kind_);
}

std::u16string_view DocumentReader::LocalName() {
    std::u16string_view name;
    CheckParserResult(parser_->GetLocalName(name));
    return name;
}

uint32_t DocumentReader::Depth() {
    uint32_t depth = 0;
    CheckParserResult(parser_->GetDepth(depth));
    return depth;
}

std::optional<std::u16string_view> DocumentReader::OptionalAttribute(std::u16string_view name) {
    std::u16string_view value;
    const int32_t found = parser_->FindAttribute(name, value);
    CheckParserResult(found);
    if (found == platform::kXmlFalse) return std::nullopt;
    return value;
}

std::u16string_view DocumentReader::RequiredAttribute(std::u16string_view name) {
    const std::optional<std::u16string_view> value = OptionalAttribute(name);
    if (!value) throw DriverError(messages::MissingAttribute(name));
    return *value;
}

}  // namespace quorin

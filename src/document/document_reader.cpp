#include "document/document_reader.h"

#include <utility>

#include "common/decimal_text.h"
#include "common/driver_error.h"

namespace quorin {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

// Reported when the parser keeps returning nodes past the end of its input (Wine's XmlLite
// repeats the last node of an unclosed document forever); the generic "unexpected" result.
constexpr int32_t kParserStalled = static_cast<int32_t>(0x8000FFFFu);

void CheckParserResult(int32_t result) {
    if (result < 0) {
        throw DriverError(u"Ошибка чтения XML (" + FormatDecimal(result) + u")");
    }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Writes the code point at `out` and returns the position after it.
char* PutUtf8(char32_t codePoint, char* out) {
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

}  // namespace

bool ConvertToUtf8(std::u16string_view text, std::string& utf8) {
    // The first pass checks the surrogates and counts the bytes, so the buffer is sized once and
    // holds no more memory than the text needs.
    size_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            bytes += 4;
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            utf8.clear();
            return false;
        } else {
            bytes += 3;
        }
    }
    utf8.resize(bytes);
    char* out = utf8.data();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (IsHighSurrogate(unit)) {
            const char32_t high = unit - 0xD800;
            const char32_t low = text[++i] - 0xDC00;
            out = PutUtf8(0x10000 + (high << 10) + low, out);
        } else {
            out = PutUtf8(unit, out);
        }
    }
    return true;
}

DocumentReader::DocumentReader(const char16_t* text, size_t length) {
    if (length > kMaxDocumentCodeUnits) throw DriverError(u"Слишком большой XML-документ");
    std::u16string_view view(text, length);
    if (!view.empty() && view.front() == kByteOrderMark) view.remove_prefix(1);

    std::string utf8;
    if (!ConvertToUtf8(view, utf8) || utf8.empty()) {
        throw DriverError(u"Некорректная кодировка XML");
    }
    readsLeft_ = utf8.size() + 1;
    CheckParserResult(platform::CreateXmlPullParser(std::move(utf8), parser_));
}

DocumentReader::DocumentReader(std::unique_ptr<platform::XmlPullParser> parser, size_t inputBytes)
    : parser_(std::move(parser)), readsLeft_(inputBytes + 1) {}

bool DocumentReader::Read() {
    // Every node takes at least one byte of input, so more reads than bytes means no progress.
    if (readsLeft_ == 0) CheckParserResult(kParserStalled);
    --readsLeft_;
    const int32_t result = parser_->Read(kind_);
    CheckParserResult(result);
    return result != platform::kXmlFalse;
}

const std::u16string& DocumentReader::LocalName() {
    CheckParserResult(parser_->GetLocalName(localName_));
    return localName_;
}

uint32_t DocumentReader::Depth() {
    uint32_t depth = 0;
    CheckParserResult(parser_->GetDepth(depth));
    return depth;
}

std::optional<std::u16string_view> DocumentReader::OptionalAttribute(std::u16string_view name) {
    const int32_t found = parser_->MoveToAttributeByName(name);
    CheckParserResult(found);
    if (found == platform::kXmlFalse) return std::nullopt;
    CheckParserResult(parser_->GetValue(attributeValue_));
    CheckParserResult(parser_->MoveToElement());
    return attributeValue_;
}

std::u16string_view DocumentReader::RequiredAttribute(std::u16string_view name) {
    const std::optional<std::u16string_view> value = OptionalAttribute(name);
    if (!value) throw DriverError(u"В XML отсутствует атрибут " + std::u16string(name));
    return *value;
}

}  // namespace quorin

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xml_pull_parser.h"

namespace quorin {

// Documents longer than this many UTF-16 code units are refused before parsing.
constexpr size_t kMaxDocumentCodeUnits = 4 * 1024 * 1024;

// The pull reader over one host document. Every parser failure raises
// "Ошибка чтения XML (N)" with the parser's own negative code.
class DocumentReader {
public:
    // Applies the size limit, drops one leading byte-order mark and converts strictly to UTF-8.
    DocumentReader(const char16_t* text, size_t length);

    // Over a parser already given `inputBytes` of UTF-8.
    DocumentReader(std::unique_ptr<platform::XmlPullParser> parser, size_t inputBytes);

    // False at the end of input.
    bool Read();
    platform::XmlNodeKind kind() const { return kind_; }
    // Valid until the next call of LocalName.
    const std::u16string& LocalName();
    uint32_t Depth();

    // An attribute's value stays valid until the next attribute is read.
    std::optional<std::u16string_view> OptionalAttribute(std::u16string_view name);
    std::u16string_view RequiredAttribute(std::u16string_view name);

private:
    std::unique_ptr<platform::XmlPullParser> parser_;
    platform::XmlNodeKind kind_ = platform::XmlNodeKind::Other;
    std::u16string localName_;
    std::u16string attributeValue_;
    size_t readsLeft_ = 0;
};

// Strict UTF-16 to UTF-8: false on an unpaired surrogate.
bool ConvertToUtf8(std::u16string_view text, std::string& utf8);

}  // namespace quorin

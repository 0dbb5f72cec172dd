#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/xml_pull_parser.h"

namespace quorin {

// Documents longer than this many UTF-16 code units are refused before parsing.
constexpr size_t kMaxDocumentCodeUnits = 4 * 1024 * 1024;

// The pull reader over one host document. Every parser failure raises messages::XmlReadFailed
// with the parser's own negative code.
class DocumentReader {
public:
    // Applies the size limit, drops one leading byte-order mark and refuses an empty text and
    // unpaired surrogates. The text is read where it lies and must outlive the reader.
    explicit DocumentReader(std::u16string_view text);

    // Over a parser already given `inputUnits` code units of text.
    DocumentReader(std::unique_ptr<platform::XmlPullParser> parser, size_t inputUnits);

    // False at the end of input.
    bool Read();
    // Hands every node in turn to `visitor`, with the same faults in the same order as reading
    // node by node; the parser walks the text itself where it can, which spares it from stopping
    // for every few nodes. The reader's accessors stand on the node being visited, whose kind the
    // visitor is told (kind() belongs to reading).
    void VisitNodes(platform::XmlNodeVisitor& visitor);
    platform::XmlNodeKind kind() const { return kind_; }
    // Valid until the next Read.
    std::u16string_view LocalName();
    uint32_t Depth();

    // An attribute's value stays valid until the next attribute is read.
    std::optional<std::u16string_view> OptionalAttribute(std::u16string_view name);
    std::u16string_view RequiredAttribute(std::u16string_view name);

private:
    std::unique_ptr<platform::XmlPullParser> parser_;
    platform::XmlNodeKind kind_ = platform::XmlNodeKind::Other;
    size_t readsLeft_ = 0;
};

// True when every surrogate in `text` is part of a pair.
bool IsWellFormedUtf16(std::u16string_view text);

}  // namespace quorin

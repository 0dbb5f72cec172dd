#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace quorin::platform {

enum class XmlNodeKind { Element, Text, CData, Other };

// Result codes follow the parser's convention: negative is a failure (its code is quoted in
// messages::kXmlReadFailedTemplate), 0 is success, kXmlFalse is the end of input for Read and an
// absent attribute for FindAttribute.
constexpr int32_t kXmlOk = 0;
constexpr int32_t kXmlFalse = 1;

// The failure reported for a parser that keeps returning nodes past the end of its input (Wine's
// XmlLite repeats the last node of an unclosed document forever): the convention's generic
// "unexpected" result, on both builds alike.
constexpr int32_t kXmlNoProgress = static_cast<int32_t>(0x8000FFFFu);

// At most this many levels of elements: with the root at depth 0, elements at depths 0 to 7 are
// read and an element at depth 8 is refused by the parser.
constexpr uint32_t kMaxElementDepth = 8;

// Is handed each node in document order by a parser that walks the text itself; while Visit runs,
// the parser's accessors stand on that node.
class XmlNodeVisitor {
public:
    virtual void Visit(XmlNodeKind kind) = 0;

protected:
    ~XmlNodeVisitor() = default;
};

// A pull parser over the host's UTF-16 text with DTDs prohibited, no network and no entity
// loading. The text is read as UTF-16 whatever an XML declaration in it names. Nodes come in
// document order, and a fault is reported only once every node in front of it has been read.
class XmlPullParser {
public:
    virtual ~XmlPullParser() = default;
    virtual int32_t Read(XmlNodeKind& kind) = 0;
    // The name and values handed out stay valid until the next Read.
    virtual int32_t GetLocalName(std::u16string_view& name) = 0;
    // The root element has depth 0.
    virtual int32_t GetDepth(uint32_t& depth) = 0;
    // The value of the current element's attribute of this local name, which stays valid until
    // the next Read or FindAttribute; kXmlFalse when the element has no such attribute.
    virtual int32_t FindAttribute(std::u16string_view localName, std::u16string_view& value) = 0;

    // A parser that calls back as it reads may walk the whole text in one go instead of being
    // pulled node by node, handing each node to `visitor`: the result is then kXmlOk at the end
    // of input or the failure met after the nodes in front of it, and whatever the visitor throws
    // stops the parser and passes through. kXmlFalse says the parser is only read by pulling, and
    // so is one already pulled from.
    virtual int32_t VisitNodes(XmlNodeVisitor&) { return kXmlFalse; }
};

// Creates a parser over `text`, which must stay in place until the parser is destroyed; a
// negative result is the parser's failure code. The text holds no byte-order mark and no
// unpaired surrogate.
int32_t CreateXmlPullParser(std::u16string_view text, std::unique_ptr<XmlPullParser>& parser);

}  // namespace quorin::platform

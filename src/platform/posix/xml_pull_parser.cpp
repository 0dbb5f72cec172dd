#include "platform/xml_pull_parser.h"

// The library's UTF-16 variant: names and values are handed over in the host's own code units.
#define XML_UNICODE
#include <expat.h>

#include <bit>
#include <climits>
#include <exception>
#include <string>
#include <vector>

#include "common/unicode_text.h"
#include "platform/posix/system_random.h"

namespace quorin::platform {

namespace {

static_assert(sizeof(XML_Char) == sizeof(char16_t));

// Naming the input's encoding when the parser is created makes it read the text as that, whatever
// an XML declaration inside it says.
const XML_Char* HostEncoding() {
    const char16_t* name = std::endian::native == std::endian::little ? u"UTF-16LE" : u"UTF-16BE";
    return reinterpret_cast<const XML_Char*>(name);
}

// A document type declaration and too deep a nesting stop the parser from its handlers, which it
// reports as having been stopped by its user.
constexpr int32_t kRefused = -XML_ERROR_ABORTED;

// Nodes the parser may run ahead of the walk: enough to spread the cost of suspending it, few
// enough that their copies stay small and in cache.
constexpr size_t kNodesPerRun = 64;

bool IsXmlWhiteSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// Whether a name the parser handed over is `expected`, read no further than it needs.
bool NameIs(const XML_Char* name, std::u16string_view expected) {
    for (size_t i = 0; i < expected.size(); ++i) {
        if (static_cast<char16_t>(name[i]) != expected[i]) return false;
    }
    return name[expected.size()] == 0;
}

// The part of a name after its first colon, found in the one pass that finds its end.
std::u16string_view LocalPart(const XML_Char* name) {
    if (name == nullptr) return {};
    const XML_Char* start = name;
    const XML_Char* end = name;
    for (; *end != 0; ++end) {
        if (*end == u':' && start == name) start = end + 1;
    }
    return std::u16string_view(reinterpret_cast<const char16_t*>(start),
                               static_cast<size_t>(end - start));
}

std::u16string_view View(const XML_Char* text) {
    if (text == nullptr) return {};
    const auto* units = reinterpret_cast<const char16_t*>(text);
    return std::u16string_view(units, TerminatedLength(units));
}

// The parser calls back as it meets each node. Read node by node, the nodes queue up, and once a
// few dozen are waiting the parser is suspended until the walk has taken them all. What a callback
// hands over lives only during the call, so names and attributes are copied into `text_`, which
// each run reuses. Walked with VisitNodes, each node is handed to the visitor from inside its
// callback, where the parser's own names and values are read as they lie: nothing is copied and
// the parser never stops, which matters as every suspension costs the parser a count of lines
// over all the text it has read. Either way a fault the parser meets is reported only after every
// node in front of it, so the walk's own faults come first in document order, and the parser never
// runs ahead of the walk by more than a few nodes.
class ExpatPullParser final : public XmlPullParser {
public:
    explicit ExpatPullParser(std::u16string_view input) : input_(input) {}

    ~ExpatPullParser() override {
        if (parser_ != nullptr) XML_ParserFree(parser_);
    }

    int32_t Open() {
        // The length is handed to the parser as an int, and each unit is two bytes.
        if (input_.size() > INT_MAX / sizeof(char16_t)) return -XML_ERROR_NO_MEMORY;
        parser_ = XML_ParserCreate(HostEncoding());
        if (parser_ == nullptr) return -XML_ERROR_NO_MEMORY;
        // The salt of the parser's name tables keeps a document from being written to collide in
        // them. Given here, the parser never draws one itself, which it would do through a C
        // library call newer than the library's floor.
        XML_SetHashSalt(parser_, NonZeroRandomSalt());
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &StartElement, &EndElement);
        XML_SetCharacterDataHandler(parser_, &CharacterData);
        XML_SetCdataSectionHandler(parser_, &StartCdata, &EndCdata);
        XML_SetCommentHandler(parser_, &Comment);
        XML_SetProcessingInstructionHandler(parser_, &ProcessingInstruction);
        XML_SetStartDoctypeDeclHandler(parser_, &StartDoctype);
        // No external entity handler is set either, so nothing outside the text is ever read.
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        return kXmlOk;
    }

    int32_t Read(XmlNodeKind& kind) override {
        if (next_ == nodes_.size()) {
            const int32_t result = ParseFurther();
            if (result != kXmlOk) return result;
        }
        current_ = next_++;
        kind = nodes_[current_].kind;
        return kXmlOk;
    }

    int32_t VisitNodes(XmlNodeVisitor& visitor) override {
        if (started_) return kXmlFalse;
        started_ = true;
        visitor_ = &visitor;
        const XML_Status status =
            XML_Parse(parser_, reinterpret_cast<const char*>(input_.data()),
                      static_cast<int>(input_.size() * sizeof(char16_t)), XML_TRUE);
        visitor_ = nullptr;
        finished_ = true;
        if (visitorFailure_) std::rethrow_exception(visitorFailure_);
        if (status == XML_STATUS_ERROR) return Failure(XML_GetErrorCode(parser_));
        return kXmlOk;
    }

    int32_t GetLocalName(std::u16string_view& name) override {
        // The parser does not resolve namespaces; a name counts by the part after its prefix.
        if (visitor_ != nullptr) {
            name = LocalPart(live_.name);
            return kXmlOk;
        }
        name = Text(nodes_[current_].name);
        const size_t colon = name.find(u':');
        if (colon != std::u16string_view::npos) name.remove_prefix(colon + 1);
        return kXmlOk;
    }

    int32_t GetDepth(uint32_t& depth) override {
        depth = visitor_ != nullptr ? live_.depth : nodes_[current_].depth;
        return kXmlOk;
    }

    int32_t FindAttribute(std::u16string_view localName, std::u16string_view& value) override {
        // An attribute with a prefix is in a namespace, so only an unprefixed name can match.
        if (visitor_ != nullptr) {
            for (const XML_Char* const* attribute = live_.attributes; *attribute != nullptr;
                 attribute += 2) {
                if (NameIs(attribute[0], localName)) {
                    value = View(attribute[1]);
                    return kXmlOk;
                }
            }
            return kXmlFalse;
        }
        const Node& node = nodes_[current_];
        for (size_t i = node.firstAttribute; i < node.firstAttribute + node.attributes; ++i) {
            if (Text(attributes_[i].name) == localName) {
                value = Text(attributes_[i].value);
                return kXmlOk;
            }
        }
        return kXmlFalse;
    }

private:
    struct Span {
        size_t start = 0;
        size_t length = 0;
    };
    struct Node {
        XmlNodeKind kind;
        uint32_t depth;
        Span name;
        size_t firstAttribute;
        size_t attributes;
    };
    struct Attribute {
        Span name;
        Span value;
    };
    // The node a visitor stands on, as the parser handed it over.
    struct LiveNode {
        const XML_Char* name = nullptr;
        const XML_Char* const* attributes = nullptr;
        uint32_t depth = 0;
    };
    static constexpr size_t kNone = SIZE_MAX;
    static constexpr const XML_Char* kNoAttributes[] = {nullptr};

    // Runs the parser until it has called back with at least one node, ends, or fails.
    int32_t ParseFurther() {
        if (failure_ != kXmlOk) return failure_;
        if (finished_) return kXmlFalse;
        nodes_.clear();
        attributes_.clear();
        text_.clear();
        next_ = 0;
        current_ = kNone;

        suspended_ = false;
        const XML_Status status =
            started_ ? XML_ResumeParser(parser_)
                     : XML_Parse(parser_, reinterpret_cast<const char*>(input_.data()),
                                 static_cast<int>(input_.size() * sizeof(char16_t)), XML_TRUE);
        started_ = true;
        if (status == XML_STATUS_OK) finished_ = true;
        if (status == XML_STATUS_ERROR) {
            failure_ = Failure(XML_GetErrorCode(parser_));
            if (failure_ == kXmlOk) finished_ = true;
        }
        // Nodes met before a fault come first; the fault is reported on the read after them.
        if (!nodes_.empty()) return kXmlOk;
        return failure_ != kXmlOk ? failure_ : kXmlFalse;
    }

    int32_t Failure(XML_Error error) const {
        // Text that is all prolog, with no element at all, has simply ended; the walk tells the
        // host the sections are missing.
        if (error == XML_ERROR_NO_ELEMENTS && !rootSeen_) return kXmlOk;
        return error == XML_ERROR_ABORTED ? kRefused : -static_cast<int32_t>(error);
    }

    // Hands a node to the visitor; once it has thrown, the parser is stopped and nothing more is
    // handed over, though the parser may still call back for the rest of the token it stands on.
    void Visit(XmlNodeKind kind, LiveNode node) {
        if (visitorFailure_) return;
        live_ = node;
        try {
            visitor_->Visit(kind);
        } catch (...) {
            visitorFailure_ = std::current_exception();
            XML_StopParser(parser_, XML_FALSE);
        }
    }

    std::u16string_view Text(Span span) const {
        return std::u16string_view(text_).substr(span.start, span.length);
    }

    Span Keep(std::u16string_view text) {
        const Span span{text_.size(), text.size()};
        text_.append(text);
        return span;
    }

    void Add(XmlNodeKind kind, uint32_t depth) {
        if (visitor_ != nullptr) {
            Visit(kind, {nullptr, kNoAttributes, depth});
            return;
        }
        nodes_.push_back({kind, depth, {}, attributes_.size(), 0});
        SuspendWhenFull();
    }

    void SuspendWhenFull() {
        // The parser may still call back for the rest of the token it stands on (the end of an
        // empty-element tag); those nodes queue behind the others.
        if (!suspended_ && nodes_.size() >= kNodesPerRun) {
            suspended_ = XML_StopParser(parser_, XML_TRUE) == XML_STATUS_OK;
        }
    }

    void Refuse() { XML_StopParser(parser_, XML_FALSE); }

    static ExpatPullParser& Self(void* data) { return *static_cast<ExpatPullParser*>(data); }

    static void StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
        ExpatPullParser& self = Self(data);
        self.rootSeen_ = true;
        self.inText_ = false;
        const uint32_t depth = self.openElements_++;
        if (depth >= kMaxElementDepth) {
            self.Refuse();
            return;
        }
        if (self.visitor_ != nullptr) {
            self.Visit(XmlNodeKind::Element, {name, attributes, depth});
            return;
        }
        Node node{XmlNodeKind::Element, depth, self.Keep(View(name)), self.attributes_.size(), 0};
        for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
            const Span attributeName = self.Keep(View(attribute[0]));
            self.attributes_.push_back({attributeName, self.Keep(View(attribute[1]))});
            ++node.attributes;
        }
        self.nodes_.push_back(node);
        self.SuspendWhenFull();
    }

    static void EndElement(void* data, const XML_Char*) {
        ExpatPullParser& self = Self(data);
        self.inText_ = false;
        --self.openElements_;
        // An empty-element tag is one node, as it is to the Windows reader; the parser tells it
        // from a separate end tag by the end taking no bytes of its own.
        if (XML_GetCurrentByteCount(self.parser_) != 0) {
            self.Add(XmlNodeKind::Other, self.openElements_);
        }
    }

    static void CharacterData(void* data, const XML_Char* text, int length) {
        ExpatPullParser& self = Self(data);
        // The parser hands a run of text over in pieces (lines, references). White space alone
        // is passed over; the first piece with anything else makes the run one text node.
        if (self.inCdata_ || self.inText_) return;
        const std::u16string_view piece(reinterpret_cast<const char16_t*>(text),
                                        static_cast<size_t>(length));
        for (char16_t unit : piece) {
            if (!IsXmlWhiteSpace(unit)) {
                self.inText_ = true;
                self.Add(XmlNodeKind::Text, self.openElements_);
                return;
            }
        }
    }

    static void StartCdata(void* data) {
        ExpatPullParser& self = Self(data);
        self.inText_ = false;
        self.inCdata_ = true;
        self.Add(XmlNodeKind::CData, self.openElements_);
    }

    static void EndCdata(void* data) {
        ExpatPullParser& self = Self(data);
        self.inCdata_ = false;
    }

    static void Comment(void* data, const XML_Char*) {
        ExpatPullParser& self = Self(data);
        self.inText_ = false;
        self.Add(XmlNodeKind::Other, self.openElements_);
    }

    static void ProcessingInstruction(void* data, const XML_Char*, const XML_Char*) {
        Comment(data, nullptr);
    }

    static void StartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        // Called on the declaration's name, before any of its internal subset is read.
        Self(data).Refuse();
    }

    std::u16string_view input_;
    XML_Parser parser_ = nullptr;
    bool started_ = false;
    bool suspended_ = false;
    bool finished_ = false;
    int32_t failure_ = kXmlOk;

    bool rootSeen_ = false;
    bool inText_ = false;
    bool inCdata_ = false;
    uint32_t openElements_ = 0;

    std::vector<Node> nodes_;
    std::vector<Attribute> attributes_;
    std::u16string text_;
    size_t next_ = 0;
    size_t current_ = kNone;

    XmlNodeVisitor* visitor_ = nullptr;
    std::exception_ptr visitorFailure_;
    LiveNode live_;
};

}  // namespace

int32_t CreateXmlPullParser(std::u16string_view text, std::unique_ptr<XmlPullParser>& parser) {
    auto expatParser = std::make_unique<ExpatPullParser>(text);
    const int32_t result = expatParser->Open();
    if (result < 0) return result;
    parser = std::move(expatParser);
    return kXmlOk;
}

}  // namespace quorin::platform

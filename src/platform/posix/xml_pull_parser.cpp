#include "platform/xml_pull_parser.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlversion.h>

#include <mutex>
#include <string>
#include <utility>

namespace quorin::platform {

namespace {

// libxml2 2.12 made the error handed to a structured handler const.
#if LIBXML_VERSION >= 21200
using ParserError = const xmlError*;
#else
using ParserError = xmlErrorPtr;
#endif

// Refusals of our own are reported with fixed libxml2 codes: a document type declaration as the
// parser having been stopped by its user, too deep a nesting as the code libxml2 itself gives its
// own depth limit.
constexpr int32_t kDoctypeRefused = -XML_ERR_USER_STOP;
constexpr int32_t kTooDeep = -XML_ERR_INTERNAL_ERROR;
// A failure libxml2 reports without telling why.
constexpr int32_t kUnexplainedFailure = -XML_ERR_INTERNAL_ERROR;

// No network, no DTD loading, no entity substitution; the text is always UTF-8 of our own making,
// so an encoding named in the XML declaration must not switch the decoder.
constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;

void InitialiseLibraryOnce() {
    // libxml2 initialises lazily, which is not safe when two threads parse for the first time.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
}

enum class PrologEnd { Doctype, EndOfText, Other };

// Skips the prolog's white space, XML declaration, processing instructions and comments and tells
// what follows: a document type declaration is refused before any of it is parsed, and a text that
// is all prolog simply ends, as it does for a parser that reports the missing root only to its
// caller.
PrologEnd ScanProlog(std::string_view text) {
    constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    while (true) {
        const size_t start = text.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) return PrologEnd::EndOfText;
        text.remove_prefix(start);
        std::string_view end;
        if (text.substr(0, 2) == "<?") {
            end = "?>";
        } else if (text.substr(0, 4) == "<!--") {
            end = "-->";
        } else {
            return text.substr(0, 9) == "<!DOCTYPE" ? PrologEnd::Doctype : PrologEnd::Other;
        }
        const size_t close = text.find(end, 2);
        if (close == std::string_view::npos) return PrologEnd::Other;
        text.remove_prefix(close + end.size());
    }
}

void AppendUtf16(std::string_view utf8, std::u16string& text) {
    // libxml2 hands out well-formed UTF-8 only; no character takes more units than bytes.
    const size_t start = text.size();
    text.resize(start + utf8.size());
    char16_t* out = text.data() + start;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t codePoint = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        if (codePoint < 0x10000) {
            *out++ = static_cast<char16_t>(codePoint);
        } else {
            codePoint -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        }
    }
    text.resize(static_cast<size_t>(out - text.data()));
}

std::string NarrowAscii(std::u16string_view name) {
    std::string utf8;
    for (char16_t unit : name) utf8.push_back(static_cast<char>(unit));
    return utf8;
}

bool IsAscii(std::u16string_view name) {
    for (char16_t unit : name) {
        if (unit >= 0x80) return false;
    }
    return true;
}

void IgnoreMessage(void*, const char*, ...) {}
void IgnoreError(void*, ParserError) {}

// libxml2 reports some faults, such as input it cannot decode, on the calling thread's own error
// channels instead of the reader's handler, and those write to standard error. While a parser of
// ours exists both channels go nowhere; whatever the host process set on the thread is put back
// when it is destroyed. A parser lives within one driver call on one thread, and no two overlap.
class QuietErrorChannels {
public:
    QuietErrorChannels()
        : generic_(xmlGenericError),
          genericContext_(xmlGenericErrorContext),
          structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &IgnoreMessage);
        xmlSetStructuredErrorFunc(nullptr, &IgnoreError);
    }
    QuietErrorChannels(const QuietErrorChannels&) = delete;
    QuietErrorChannels& operator=(const QuietErrorChannels&) = delete;
    ~QuietErrorChannels() {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }

private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

class LibxmlPullParser final : public XmlPullParser {
public:
    explicit LibxmlPullParser(std::string utf8)
        : text_(std::move(utf8)), prologEnd_(ScanProlog(text_)) {}

    ~LibxmlPullParser() override {
        if (reader_ != nullptr) xmlFreeTextReader(reader_);
    }

    int32_t Open() {
        reader_ = xmlReaderForMemory(text_.data(), static_cast<int>(text_.size()), nullptr, "UTF-8",
                                     kReaderOptions);
        if (reader_ == nullptr) return -XML_ERR_NO_MEMORY;
        xmlTextReaderSetStructuredErrorHandler(reader_, &LibxmlPullParser::KeepError, this);
        return kXmlOk;
    }

    int32_t Read(XmlNodeKind& kind) override {
        if (prologEnd_ == PrologEnd::Doctype) return kDoctypeRefused;
        const int result = xmlTextReaderRead(reader_);
        if (result < 0) {
            // libxml2 reports a missing root element as an error of its own; when nothing but
            // a well-formed prolog was there, the input has simply ended.
            if (prologEnd_ == PrologEnd::EndOfText && (firstFatalError_ == XML_ERR_DOCUMENT_EMPTY ||
                                                       firstFatalError_ == XML_ERR_DOCUMENT_END)) {
                return kXmlFalse;
            }
            return Failure();
        }
        if (result == 0) return kXmlFalse;

        switch (xmlTextReaderNodeType(reader_)) {
            case XML_READER_TYPE_ELEMENT:
                if (xmlTextReaderDepth(reader_) >= static_cast<int>(kMaxElementDepth)) {
                    return kTooDeep;
                }
                kind = XmlNodeKind::Element;
                break;
            case XML_READER_TYPE_TEXT:
                kind = XmlNodeKind::Text;
                break;
            case XML_READER_TYPE_CDATA:
                kind = XmlNodeKind::CData;
                break;
            case XML_READER_TYPE_DOCUMENT_TYPE:
                return kDoctypeRefused;
            default:
                kind = XmlNodeKind::Other;
                break;
        }
        return kXmlOk;
    }

    int32_t GetLocalName(std::u16string& name) override {
        const xmlChar* localName = xmlTextReaderConstLocalName(reader_);
        if (localName == nullptr) return Failure();
        std::string_view utf8(reinterpret_cast<const char*>(localName));
        // A prefix bound to no namespace stays part of the name libxml2 reports; the document
        // format counts names by the part after the colon all the same.
        const size_t colon = utf8.find(':');
        if (colon != std::string_view::npos) utf8.remove_prefix(colon + 1);
        name.clear();
        AppendUtf16(utf8, name);
        return kXmlOk;
    }

    int32_t GetDepth(uint32_t& depth) override {
        const int result = xmlTextReaderDepth(reader_);
        if (result < 0) return Failure();
        depth = static_cast<uint32_t>(result);
        return kXmlOk;
    }

    int32_t MoveToAttributeByName(std::u16string_view localName) override {
        // Every attribute the document format knows has an ASCII name; no other name can match
        // an attribute without a namespace here.
        if (!IsAscii(localName) || localName.find(u':') != std::u16string_view::npos) {
            return kXmlFalse;
        }
        const std::string name = NarrowAscii(localName);
        const int result =
            xmlTextReaderMoveToAttribute(reader_, reinterpret_cast<const xmlChar*>(name.c_str()));
        if (result < 0) return Failure();
        return result == 1 ? kXmlOk : kXmlFalse;
    }

    int32_t GetValue(std::u16string& value) override {
        const xmlChar* utf8 = xmlTextReaderConstValue(reader_);
        value.clear();
        if (utf8 != nullptr) AppendUtf16(reinterpret_cast<const char*>(utf8), value);
        return kXmlOk;
    }

    int32_t MoveToElement() override {
        return xmlTextReaderMoveToElement(reader_) < 0 ? Failure() : kXmlOk;
    }

private:
    static void KeepError(void* self, ParserError error) {
        auto* parser = static_cast<LibxmlPullParser*>(self);
        // The first fatal error is the cause; later ones only follow from it. Recoverable errors
        // (an undeclared namespace prefix) do not stop the reader and are not kept.
        if (error != nullptr && error->level == XML_ERR_FATAL && parser->firstFatalError_ == 0) {
            parser->firstFatalError_ = error->code;
        }
    }

    int32_t Failure() const {
        return firstFatalError_ > 0 ? -firstFatalError_ : kUnexplainedFailure;
    }

    // Declared first: it is put in place before the reader exists and put back after it is gone.
    QuietErrorChannels quiet_;
    std::string text_;
    PrologEnd prologEnd_;
    xmlTextReaderPtr reader_ = nullptr;
    int32_t firstFatalError_ = 0;
};

}  // namespace

int32_t CreateXmlPullParser(std::string utf8, std::unique_ptr<XmlPullParser>& parser) {
    // Before anything of libxml2 is touched: the parser's first act, reading the thread's error
    // channels, already sets up libxml2's per-thread state, which needs the library initialised.
    InitialiseLibraryOnce();
    // libxml2 reads the text where it lies, so the parser keeps the caller's buffer itself.
    auto libxmlParser = std::make_unique<LibxmlPullParser>(std::move(utf8));
    const int32_t result = libxmlParser->Open();
    if (result < 0) return result;
    parser = std::move(libxmlParser);
    return kXmlOk;
}

}  // namespace quorin::platform

#include "document/document_compiler.h"

#include <string>

#include "common/driver_error.h"
#include "common/messages.h"
#include "document/barcode.h"
#include "document/document_reader.h"
#include "document/text_layout.h"

namespace quorin {

namespace {

using platform::XmlNodeKind;

constexpr uint32_t kDocumentDepth = 0;
constexpr uint32_t kPositionsDepth = 1;
constexpr uint32_t kPositionDepth = 2;

[[noreturn]] void FailMissingSections() { throw DriverError(messages::kPositionsMissing); }

class DocumentWalk {
public:
    DocumentWalk(const char16_t* text, size_t length, uint32_t lineWidth)
        : reader_(text, length), lineWidth_(lineWidth) {}

    PrintJob Run() {
        if (!reader_.Read()) FailMissingSections();
        do {
            HandleNode();
        } while (reader_.Read());
        if (!documentSeen_ || !positionsSeen_) FailMissingSections();
        return std::move(job_);
    }

private:
    void HandleNode() {
        switch (reader_.kind()) {
            case XmlNodeKind::Text:
            case XmlNodeKind::CData:
                throw DriverError(messages::kTextOutsideAttribute);
            case XmlNodeKind::Element:
                HandleElement();
                return;
            case XmlNodeKind::Other:
                return;
        }
    }

    void HandleElement() {
        const std::u16string_view name = reader_.LocalName();
        const uint32_t depth = reader_.Depth();
        if (depth == kDocumentDepth && name == u"Document") {
            documentSeen_ = true;
        } else if (depth == kPositionsDepth && name == u"Positions" && documentSeen_ &&
                   !positionsSeen_) {
            positionsSeen_ = true;
        } else if (depth == kPositionDepth && positionsSeen_ && name == u"TextString") {
            LayoutText(job_, reader_.RequiredAttribute(u"Text"), lineWidth_);
        } else if (depth == kPositionDepth && positionsSeen_ && name == u"Barcode") {
            job_.push_back(CompileBarcode(reader_));
        } else {
            throw DriverError(messages::UnknownElement(name));
        }
    }

    DocumentReader reader_;
    uint32_t lineWidth_;
    PrintJob job_;
    bool documentSeen_ = false;
    bool positionsSeen_ = false;
};

}  // namespace

PrintJob CompileDocument(const char16_t* text, size_t length, uint32_t lineWidth) {
    return DocumentWalk(text, length, lineWidth).Run();
}

}  // namespace quorin

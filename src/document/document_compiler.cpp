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

// Names as constants, so that their lengths are known before the walk compares with them.
constexpr std::u16string_view kDocumentElement = u"Document";
constexpr std::u16string_view kPositionsElement = u"Positions";
constexpr std::u16string_view kTextStringElement = u"TextString";
constexpr std::u16string_view kBarcodeElement = u"Barcode";
constexpr std::u16string_view kTextAttribute = u"Text";

// Fewer units of input than a short TextString element with a line of text takes.
constexpr size_t kUnitsPerCommand = 32;

[[noreturn]] void FailMissingSections() { throw DriverError(messages::kPositionsMissing); }

class DocumentWalk final : public platform::XmlNodeVisitor {
public:
    DocumentWalk(std::u16string_view text, uint32_t lineWidth, DocumentPlace* place)
        : reader_(text), lineWidth_(lineWidth), place_(place) {
        // A document's printed bytes are about as many as its units (one byte a character, with
        // the markup around each line weighing up for its command's tail), so the job is sized
        // once from the input and seldom moves; what is reserved and never written costs no
        // memory that is touched.
        job_.Reserve(text.size() / kUnitsPerCommand, text.size());
    }

    PrintJob Run() {
        reader_.VisitNodes(*this);
        if (!documentSeen_ || !positionsSeen_) FailMissingSections();
        return std::move(job_);
    }

    void Visit(XmlNodeKind kind) override {
        switch (kind) {
            case XmlNodeKind::Text:
            case XmlNodeKind::CData:
                throw DriverError(messages::kTextOutsideAttribute);
            case XmlNodeKind::Element:
                if (place_ == nullptr) {
                    HandleElement();
                    return;
                }
                ++place_->elements;
                place_->inElement = true;
                place_->position = {};
                HandleElement();
                place_->inElement = false;
                return;
            case XmlNodeKind::Other:
                return;
        }
    }

private:
    void HandleElement() {
        const std::u16string_view name = reader_.LocalName();
        const uint32_t depth = reader_.Depth();
        if (depth == kDocumentDepth && name == kDocumentElement) {
            documentSeen_ = true;
        } else if (depth == kPositionsDepth && name == kPositionsElement && documentSeen_ &&
                   !positionsSeen_) {
            positionsSeen_ = true;
        } else if (depth == kPositionDepth && positionsSeen_ && name == kTextStringElement) {
            if (place_ != nullptr) {
                ++place_->textStrings;
                place_->position = kTextStringElement;
            }
            LayoutText(job_, reader_.RequiredAttribute(kTextAttribute), lineWidth_);
        } else if (depth == kPositionDepth && positionsSeen_ && name == kBarcodeElement) {
            if (place_ != nullptr) {
                ++place_->barcodes;
                place_->position = kBarcodeElement;
            }
            CompileBarcode(reader_, job_);
        } else {
            throw DriverError(messages::UnknownElement(name));
        }
    }

    DocumentReader reader_;
    uint32_t lineWidth_;
    DocumentPlace* place_;
    PrintJob job_;
    bool documentSeen_ = false;
    bool positionsSeen_ = false;
};

}  // namespace

PrintJob CompileDocument(std::u16string_view text, uint32_t lineWidth, DocumentPlace* place) {
    return DocumentWalk(text, lineWidth, place).Run();
}

}  // namespace quorin

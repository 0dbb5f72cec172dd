/*
 * Turns a UTF-16 document into UTF-8 and pulls it through libxml2's reader to the end, totalling
 * nodes and attribute value bytes. Malformed XML comes back as a result, while text that cannot be
 * converted throws.
 */
#include "libxml_walk.h"

#include <libxml/xmlreader.h>
#include <libxml/xmlversion.h>

#include <stdexcept>

#include "document/document_reader.h"

namespace quorin::bench {

namespace {

#if LIBXML_VERSION >= 21200
using ParserError = const xmlError*;
#else
using ParserError = xmlErrorPtr;
#endif

void IgnoreParserError(void*, ParserError) {}

}  // namespace

LibxmlWalk WalkWithLibxml(const std::u16string& text) {
    std::string utf8;
    if (!ConvertToUtf8(text, utf8)) throw std::invalid_argument("invalid UTF-16");
    // The text is UTF-8 by now whatever its XML declaration names, so the declared encoding is
    // ignored.
    xmlTextReaderPtr reader =
        xmlReaderForMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    if (reader == nullptr) throw std::runtime_error("libxml2 gave no reader");
    xmlTextReaderSetStructuredErrorHandler(reader, &IgnoreParserError, nullptr);
    LibxmlWalk walk;
    int result;
    while ((result = xmlTextReaderRead(reader)) == 1) {
        ++walk.nodes;
        while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
            const xmlChar* value = xmlTextReaderConstValue(reader);
            if (value != nullptr) walk.valueBytes += static_cast<size_t>(xmlStrlen(value));
        }
        xmlTextReaderMoveToElement(reader);
    }
    xmlFreeTextReader(reader);
    // The reader returns 0 at the end of the document and a negative number on an error.
    walk.wellFormed = result == 0;
    return walk;
}

}  // namespace quorin::bench

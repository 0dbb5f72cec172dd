/*
 * Runs a document through expat or libxml2 with almost no work of its own, so the time spent is
 * close to the parser's. The expat walks push the whole text in one call, and the handlers add to
 * a ParserWalk reached through the parser's user data; the libxml2 walk pulls nodes in a loop
 * instead. Malformed XML is reported in wellFormed, while a parser that cannot be created throws.
 */
#include "parser_walks.h"

#define XML_UNICODE
#include <expat.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlversion.h>

#include <bit>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/unicode_text.h"

namespace quorin::bench {

namespace {

#if LIBXML_VERSION >= 21200
using ParserError = const xmlError*;
#else
using ParserError = xmlErrorPtr;
#endif

void IgnoreParserError(void*, ParserError) {}

ParserWalk& Walk(void* data) { return *static_cast<ParserWalk*>(data); }

size_t UnitsOneByOne(const XML_Char* text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text)).size();
}

size_t UnitsByBlocks(const XML_Char* text) {
    return TerminatedLength(reinterpret_cast<const char16_t*>(text));
}

// Expat passes attributes as alternating names and values ended by a null pointer, hence the step
// of two. For Type="QR" the value is attribute[1] and adds 2 units. The counting function is a
// template argument, so both expat walks share this handler.
template <size_t (*Units)(const XML_Char*)>
void StartElement(void* data, const XML_Char*, const XML_Char** attributes) {
    ParserWalk& walk = Walk(data);
    ++walk.nodes;
    for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        walk.valueUnits += Units(attribute[1]);
    }
}

// An end tag counts as well, so an empty element adds two nodes here but one in the libxml2 walk.
void EndElement(void* data, const XML_Char*) { ++Walk(data).nodes; }
// Expat may deliver one run of text in several calls, each counted as a node.
void CharacterData(void* data, const XML_Char*, int) { ++Walk(data).nodes; }
void Comment(void* data, const XML_Char*) { ++Walk(data).nodes; }
void Instruction(void* data, const XML_Char*, const XML_Char*) { ++Walk(data).nodes; }

std::string ToUtf8(const std::u16string& text) {
    std::optional<std::string> utf8 = Utf16ToUtf8(text);
    if (!utf8) throw std::invalid_argument("invalid UTF-16");
    return std::move(*utf8);
}

template <size_t (*Units)(const XML_Char*)>
ParserWalk WalkWithExpatCounting(const std::u16string& text) {
    std::u16string_view view(text);
    // Narrowing the view drops a byte order mark without copying the text.
    if (!view.empty() && view.front() == u'\uFEFF') view.remove_prefix(1);
    const char16_t* encoding =
        std::endian::native == std::endian::little ? u"UTF-16LE" : u"UTF-16BE";
    XML_Parser parser = XML_ParserCreate(reinterpret_cast<const XML_Char*>(encoding));
    if (parser == nullptr) throw std::runtime_error("expat gave no parser");
    ParserWalk walk;
    XML_SetUserData(parser, &walk);
    XML_SetElementHandler(parser, &StartElement<Units>, &EndElement);
    XML_SetCharacterDataHandler(parser, &CharacterData);
    XML_SetCommentHandler(parser, &Comment);
    XML_SetProcessingInstructionHandler(parser, &Instruction);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The length is in bytes, two per unit. XML_TRUE marks this as the last piece, so a document
    // that breaks off early is an error.
    walk.wellFormed =
        XML_Parse(parser, reinterpret_cast<const char*>(view.data()),
                  static_cast<int>(view.size() * sizeof(char16_t)), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return walk;
}

}  // namespace

ParserWalk WalkWithExpat(const std::u16string& text) {
    return WalkWithExpatCounting<&UnitsOneByOne>(text);
}

ParserWalk WalkWithExpatCountingByBlocks(const std::u16string& text) {
    return WalkWithExpatCounting<&UnitsByBlocks>(text);
}

ParserWalk WalkWithLibxml(const std::u16string& text) {
    const std::string utf8 = ToUtf8(text);
    xmlTextReaderPtr reader =
        xmlReaderForMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    if (reader == nullptr) throw std::runtime_error("libxml2 gave no reader");
    xmlTextReaderSetStructuredErrorHandler(reader, &IgnoreParserError, nullptr);
    ParserWalk walk;
    int result;
    while ((result = xmlTextReaderRead(reader)) == 1) {
        ++walk.nodes;
        while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
            const xmlChar* value = xmlTextReaderConstValue(reader);
            // Counted in bytes: a '№' adds 3 here and 1 in the expat walks.
            if (value != nullptr) walk.valueUnits += static_cast<size_t>(xmlStrlen(value));
        }
        xmlTextReaderMoveToElement(reader);
    }
    xmlFreeTextReader(reader);
    walk.wellFormed = result == 0;
    return walk;
}

}  // namespace quorin::bench

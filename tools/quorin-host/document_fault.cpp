#include "document_fault.h"

#include <array>
#include <cstdio>

#include "common/driver_error.h"
#include "common/messages.h"
#include "common/unicode_text.h"
#include "document/document_compiler.h"
#include "document/document_reader.h"
#include "document/printer_text.h"

namespace quorin::hostcli {

namespace {

// Any width the driver takes: the faults of a document do not depend on it.
constexpr uint32_t kCheckWidth = 48;

struct TextPosition {
    size_t line = 1;
    size_t column = 1;
};

// Line and column of `offset`, both counted from 1, a column in characters.
TextPosition PositionOf(std::u16string_view text, size_t offset) {
    TextPosition position;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++position.line;
            position.column = 1;
        } else if ((text[i] & 0xFC00) != 0xDC00) {
            ++position.column;
        }
    }
    return position;
}

// Where the start tag of the `ordinal`th element (from 1, in document order) begins. A '<' that
// opens no comment, processing instruction, CDATA section or declaration and no end tag starts an
// element: XML allows no '<' inside an attribute value.
std::optional<size_t> ElementStart(std::u16string_view text, size_t ordinal) {
    size_t seen = 0;
    size_t at = 0;
    auto skipPast = [&](std::u16string_view end) {
        const size_t found = text.find(end, at);
        at = found == text.npos ? text.size() : found + end.size();
    };
    while ((at = text.find(u'<', at)) != text.npos) {
        const std::u16string_view rest = text.substr(at);
        if (rest.starts_with(u"<!--")) {
            skipPast(u"-->");
        } else if (rest.starts_with(u"<![CDATA[")) {
            skipPast(u"]]>");
        } else if (rest.starts_with(u"<?")) {
            skipPast(u"?>");
        } else if (rest.starts_with(u"<!") || rest.starts_with(u"</")) {
            skipPast(u">");
        } else {
            if (++seen == ordinal) return at;
            ++at;
        }
    }
    return std::nullopt;
}

// A character of `text` from `at`, a surrogate pair taken whole.
std::u16string_view CharacterAt(std::u16string_view text, size_t at) {
    const bool pair =
        (text[at] & 0xFC00) == 0xD800 && at + 1 < text.size() && (text[at + 1] & 0xFC00) == 0xDC00;
    return text.substr(at, pair ? 2 : 1);
}

std::string CodePoint(std::u16string_view character) {
    char32_t value = character[0];
    if (character.size() == 2) {
        value = 0x10000 + ((character[0] - 0xD800) << 10) + (character[1] - 0xDC00);
    }
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(value));
    return text.data();
}

// The attribute of the `ordinal`th element, read as the driver's reader reads it.
std::optional<std::u16string> AttributeOf(std::u16string_view text, size_t ordinal,
                                          std::u16string_view name) {
    try {
        DocumentReader reader(text);
        size_t seen = 0;
        while (reader.Read()) {
            if (reader.kind() != platform::XmlNodeKind::Element || ++seen != ordinal) continue;
            const auto value = reader.OptionalAttribute(name);
            if (!value) return std::nullopt;
            return std::u16string(*value);
        }
    } catch (const DriverError&) {
        // The walk that found the fault got as far; a second one that does not finds nothing.
    }
    return std::nullopt;
}

// The first character of a text line that fails the printer's encoding with `message`; line
// breaks and tabs belong to a text line.
std::optional<std::u16string_view> UnprintableCharacter(std::u16string_view line,
                                                        std::u16string_view message) {
    for (size_t at = 0; at < line.size();) {
        const std::u16string_view character = CharacterAt(line, at);
        at += character.size();
        if (character == u"\t" || character == u"\n" || character == u"\r") continue;
        try {
            EncodePrinterText(character);
        } catch (const DriverError& error) {
            if (error.message() == message) return character;
        }
    }
    return std::nullopt;
}

// The character's own place in the document when it is written there as itself, else that of
// its element.
TextPosition CharacterPosition(std::u16string_view text, size_t elementStart,
                               std::u16string_view character) {
    const size_t tagEnd = text.find(u'>', elementStart);
    const size_t found = text.substr(0, tagEnd).find(character, elementStart);
    return PositionOf(text, found == text.npos ? elementStart : found);
}

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8ForDisplay(text); }

}  // namespace

std::optional<DocumentFault> FindDocumentFault(std::u16string_view text, const Words& words) {
    DocumentPlace place;
    try {
        CompileDocument(text, kCheckWidth, &place);
        return std::nullopt;
    } catch (const DriverError& error) {
        DocumentFault fault{error.message(), {}};
        const std::optional<size_t> start =
            place.elements == 0 ? std::nullopt : ElementStart(text, place.elements);
        if (!start) {
            fault.place = std::string(words.faultBeforeElements);
            return fault;
        }
        const TextPosition position = PositionOf(text, *start);
        const std::string line = std::to_string(position.line);
        const std::string column = std::to_string(position.column);
        if (!place.inElement) {
            fault.place = Fill(words.faultAfterElement, {line, column});
            return fault;
        }
        if (place.position == u"TextString") {
            const std::string element =
                Fill(words.faultInElement,
                     {line, column, "TextString", std::to_string(place.textStrings)});
            const auto value = AttributeOf(text, place.elements, u"Text");
            const auto character =
                value ? UnprintableCharacter(*value, fault.message) : std::nullopt;
            if (!character) {
                fault.place = element;
            } else {
                const TextPosition at = CharacterPosition(text, *start, *character);
                const std::string atLine = std::to_string(at.line);
                const std::string atColumn = std::to_string(at.column);
                const std::string number = std::to_string(place.textStrings);
                // A control character is named by its code point only: shown, it could act on
                // the technician's terminal.
                fault.place =
                    fault.message == messages::kUnmappedCharacters
                        ? Fill(words.faultUnmappedCharacter,
                               {atLine, atColumn, "TextString", number, Utf8(*character),
                                CodePoint(*character)})
                        : Fill(words.faultControlCharacter,
                               {atLine, atColumn, "TextString", number, CodePoint(*character)});
            }
            return fault;
        }
        if (place.position == u"Barcode") {
            const std::string element = Fill(
                words.faultInElement, {line, column, "Barcode", std::to_string(place.barcodes)});
            std::optional<std::u16string> value = AttributeOf(text, place.elements, u"Barcode");
            if (!value) value = AttributeOf(text, place.elements, u"ValueBase64");
            fault.place = value ? Fill(words.faultBarcodeValue,
                                       {element, Utf8(messages::QuotedValue(*value))})
                                : element;
            return fault;
        }
        fault.place = Fill(words.faultAtElement, {line, column, std::to_string(place.elements)});
        return fault;
    }
}

}  // namespace quorin::hostcli

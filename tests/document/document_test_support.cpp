/*
 * Builds the inputs and expected commands that document tests compare, and prints commands
 * readably when a comparison fails. Compile runs a document through the compiler, while TextLine
 * and BarcodeCommand assemble the tab-separated data by hand, so an expectation does not rest on
 * the compiler's own formatting.
 */
#include "document_test_support.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "common/unicode_text.h"
#include "document/document_compiler.h"

namespace quorin {

void PrintTo(const PrintCommand& command, std::ostream* out) {
    PrintTo(PrintCommandView(command), out);
}

void PrintTo(const PrintCommandView& command, std::ostream* out) {
    *out << "{" << command.command << ", \"";
    for (char c : command.data) {
        // Where char is signed, a byte such as 0xC6 would be negative and widen to FFFFFFC6 under
        // %02X; as unsigned it prints as \xC6.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\t') {
            *out << "\\t";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            *out << escaped;
        } else {
            *out << c;
        }
    }
    *out << "\"}";
}

namespace testing {

std::u16string PositionsDocument(std::u16string_view positions) {
    return u"<Document><Positions>" + std::u16string(positions) + u"</Positions></Document>";
}

PrintJob Compile(std::u16string_view document, uint32_t lineWidth) {
    return CompileDocument(document, lineWidth);
}

PrintCommand TextLine(std::string_view piece) {
    // The tail after the piece is 11 bytes: six tabs and five zeros.
    return PrintCommand{kTextLineCommand, std::string(piece) + "\t0\t0\t0\t0\t0\t"};
}

PrintCommand BarcodeCommand(char printerCode, std::string_view value) {
    return PrintCommand{kBarcodeCommand,
                        std::string(1, printerCode) + "\t" + std::string(value) + "\t"};
}

std::u16string Utf16(std::string_view utf8) {
    std::optional<std::u16string> text = Utf8ToUtf16(utf8);
    if (!text) throw std::invalid_argument("invalid UTF-8");
    return std::move(*text);
}

}  // namespace testing
}  // namespace quorin

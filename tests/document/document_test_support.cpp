#include "document_test_support.h"

#include <cstdio>

#include "document/document_compiler.h"

namespace quorin {

void PrintTo(const PrintCommand& command, std::ostream* out) {
    PrintTo(PrintCommandView(command), out);
}

void PrintTo(const PrintCommandView& command, std::ostream* out) {
    *out << "{" << command.command << ", \"";
    for (char c : command.data) {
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
    return CompileDocument(document.data(), document.size(), lineWidth);
}

PrintCommand TextLine(std::string_view piece) {
    return PrintCommand{kTextLineCommand, std::string(piece) + "\t0\t0\t0\t0\t0\t"};
}

PrintCommand BarcodeCommand(char printerCode, std::string_view value) {
    return PrintCommand{kBarcodeCommand,
                        std::string(1, printerCode) + "\t" + std::string(value) + "\t"};
}

std::u16string Utf16(std::string_view utf8) {
    std::u16string text;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t codePoint = length == 1   ? lead
                             : length == 2 ? lead & 0x1F
                             : length == 3 ? lead & 0x0F
                                           : lead & 0x07;
        for (size_t k = 1; k < length; ++k) {
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        if (codePoint < 0x10000) {
            text.push_back(static_cast<char16_t>(codePoint));
        } else {
            text.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        }
    }
    return text;
}

}  // namespace testing
}  // namespace quorin

/*
 * Turns printer bytes into printable text for a log. ShowBytes and ShowRawBytes share one routine
 * and differ only in whether bytes from 0x80 up may appear as code page 1251 letters or must be
 * escaped. Decoding and UTF-8 output come from the code page functions, while ShowStatus prints
 * plain hexadecimal pairs and needs neither.
 */
#include "core/byte_display.h"

#include <cstdio>

#include "core/code_page.h"

namespace vprinter {
namespace {

void AppendHexEscape(std::string& out, unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(byte));
    out += text;
}

// Quotes and backslashes in the data are escaped, so the closing quote is always the real end and
// an escape cannot be confused with data.
std::string Show(std::string_view bytes, bool as_text) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '\t':
                out += "\\t";
                // continue goes to the next byte of the loop, past the general rule after the
                // switch.
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '"':
                out += "\\\"";
                continue;
            default:
                break;
        }
        // No-break space and soft hyphen would be invisible in the log.
        const bool invisible = byte == 0xA0 || byte == 0xAD;
        const auto cp = Cp1251CodePoint(byte);
        // An undefined byte has no code point and must be escaped here, since the other branch
        // dereferences cp. Byte 0xC0 is shown as a Cyrillic letter with as_text and as \xC0
        // without it.
        if (byte < 0x20 || byte == 0x7F || invisible || !cp || (!as_text && byte >= 0x80)) {
            AppendHexEscape(out, byte);
        } else {
            AppendUtf8(out, *cp);
        }
    }
    out += "\"";
    return out;
}

}  // namespace

std::string ShowBytes(std::string_view bytes) { return Show(bytes, true); }

std::string ShowRawBytes(std::string_view bytes) { return Show(bytes, false); }

std::string ShowStatus(const StatusBytes& status) {
    std::string out;
    for (const unsigned char byte : status) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
        // The space goes before each byte but the first, so none trails at the end.
        if (!out.empty()) {
            out.push_back(' ');
        }
        out += text;
    }
    return out;
}

}  // namespace vprinter

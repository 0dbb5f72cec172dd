#include "document/text_layout.h"

#include <algorithm>
#include <string>

#include "document/printer_text.h"

namespace quorin {

namespace {

// The printer's text-line command takes five further fields after the text; all are zero.
constexpr std::string_view kTextLineTail = "\t0\t0\t0\t0\t0\t";

}  // namespace

void LayoutText(PrintJob& job, std::u16string_view text, uint32_t lineWidth) {
    // A zero width would never advance through the line; callers guarantee at least 1.
    lineWidth = std::max<uint32_t>(lineWidth, 1);
    size_t position = 0;
    while (true) {
        // Every character takes one byte, so each piece of at most `lineWidth` units of a line is
        // one command, encoded straight from the attribute's value into the job; an empty line
        // prints as one blank. A character the code page lacks fails the line once the whole of
        // it has been seen, so that a control character further on is the fault reported.
        const size_t lineStart = position;
        bool mapped = true;
        do {
            const size_t pieceUnits = std::min<size_t>(text.size() - position, lineWidth);
            char* out = job.StartCommand(std::max<size_t>(pieceUnits, 1) + kTextLineTail.size());
            const size_t taken = WritePrintedPiece(text.substr(position), pieceUnits, out, mapped);
            position += taken;
            out += taken;
            if (position == lineStart) *out++ = ' ';
            out = std::copy(kTextLineTail.begin(), kTextLineTail.end(), out);
            job.FinishCommand(kTextLineCommand, out);
        } while (position < text.size() && text[position] != u'\r' && text[position] != u'\n');
        if (!mapped) FailUnmappedCharacter();

        if (position == text.size()) return;
        const bool crlf =
            text[position] == u'\r' && position + 1 < text.size() && text[position + 1] == u'\n';
        position += crlf ? 2 : 1;
    }
}

}  // namespace quorin

#include "document/text_layout.h"

#include <algorithm>
#include <string>

#include "document/printer_text.h"

namespace quorin {

namespace {

// The printer's text-line command takes five further fields after the text; all are zero.
constexpr std::string_view kTextLineTail = "\t0\t0\t0\t0\t0\t";

// Every character takes one byte, so each piece of at most `lineWidth` units is one command,
// encoded straight from the attribute's value into the job. Returns false when a character of
// the line has no place in the code page.
bool AppendPieces(PrintJob& job, std::u16string_view line, uint32_t lineWidth) {
    if (line.empty()) {
        job.StartCommand().append(1, ' ').append(kTextLineTail);
        job.FinishCommand(kTextLineCommand);
        return true;
    }
    bool mapped = true;
    for (size_t start = 0; start < line.size(); start += lineWidth) {
        std::string& data = job.StartCommand();
        mapped &= AppendPrintedPiece(line.substr(start, lineWidth), data);
        data.append(kTextLineTail);
        job.FinishCommand(kTextLineCommand);
    }
    return mapped;
}

}  // namespace

void LayoutText(PrintJob& job, std::u16string_view text, uint32_t lineWidth) {
    // A zero width would never advance through the line; callers guarantee at least 1.
    lineWidth = std::max<uint32_t>(lineWidth, 1);
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        const bool lastLine = end == text.size();

        // A character the code page lacks fails the line once the whole of it has been seen, so
        // that a control character further on is the fault reported.
        if (!AppendPieces(job, text.substr(start, end - start), lineWidth)) {
            FailUnmappedCharacter();
        }

        if (lastLine) return;
        start = end + 1;
        if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
    }
}

}  // namespace quorin

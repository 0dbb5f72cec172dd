#include "document/text_layout.h"

#include <algorithm>
#include <string>

#include "document/printer_text.h"

namespace quorin {

namespace {

// The printer's text-line command takes five further fields after the text; all are zero.
constexpr std::string_view kTextLineTail = "\t0\t0\t0\t0\t0\t";

void AppendPieces(PrintJob& job, const std::string& line, uint32_t lineWidth) {
    size_t start = 0;
    do {
        const size_t pieceLength = std::min<size_t>(lineWidth, line.size() - start);
        PrintCommand command;
        command.command = kTextLineCommand;
        command.data.reserve(pieceLength + kTextLineTail.size());
        command.data.append(line, start, pieceLength);
        command.data.append(kTextLineTail);
        job.push_back(std::move(command));
        start += pieceLength;
    } while (start < line.size());
}

}  // namespace

void LayoutText(PrintJob& job, std::u16string_view text, uint32_t lineWidth) {
    // A zero width would never advance through the line; callers guarantee at least 1.
    lineWidth = std::max<uint32_t>(lineWidth, 1);
    std::string wide;
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        const bool lastLine = end == text.size();

        // Every character takes one byte, so a line that fits the width is one command, encoded
        // straight from the attribute's value into the command's data.
        const std::u16string_view line = text.substr(start, end - start);
        if (line.size() <= lineWidth) {
            PrintCommand command;
            command.command = kTextLineCommand;
            command.data.reserve(std::max<size_t>(line.size(), 1) + kTextLineTail.size());
            AppendPrintedLine(line, command.data);
            if (command.data.empty()) command.data.push_back(' ');
            command.data.append(kTextLineTail);
            job.push_back(std::move(command));
        } else {
            wide.clear();
            AppendPrintedLine(line, wide);
            AppendPieces(job, wide, lineWidth);
        }

        if (lastLine) return;
        start = end + 1;
        if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
    }
}

}  // namespace quorin

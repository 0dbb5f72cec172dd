/*
 * Translates a command number into a word by searching a small constant table, whose entries point
 * at fields of Words rather than at text, so one table serves every language.
 */
#include "printer_command_name.h"

#include <array>

#include "document/print_job.h"
#include "link/printer_commands.h"

namespace quorin::hostcli {

namespace {

struct CommandWord {
    int32_t code;
    std::string_view Words::*name;
};

// Every command the driver sends: docs/messages.md lists the same.
constexpr std::array<CommandWord, 8> kCommandWords = {{
    {kStatusCommand, &Words::commandStatus},
    {kReadParameterCommand, &Words::commandReadParameter},
    {kModelNameCommand, &Words::commandModelName},
    {kErrorTextCommand, &Words::commandErrorText},
    {kTextLineCommand, &Words::commandTextLine},
    {kBarcodeCommand, &Words::commandBarcode},
    {kFeedCommand, &Words::commandFeed},
    {kCutCommand, &Words::commandCut},
}};

}  // namespace

// For 45 the matching entry selects commandStatus, and words.*entry.name reads that field from the
// table passed in. The view refers to the text in words, not to a copy.
std::string_view PrinterCommandName(int32_t command, const Words& words) {
    for (const CommandWord& entry : kCommandWords) {
        if (entry.code == command) return words.*entry.name;
    }
    return words.commandUnknown;
}

}  // namespace quorin::hostcli

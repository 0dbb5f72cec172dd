#pragma once

#include <string>
#include <vector>

#include "host_words.h"
#include "platform/journal_files.h"

namespace quorin::hostcli {

// True when the command line asks for `journal ...`: the first word that is no option (after
// --language and its value) is "journal".
bool IsJournalCommand(const std::vector<std::string>& arguments);

// Runs `quorin-host journal on|off|status|show|pack` on `files` and returns the exit status.
int RunJournalCommand(const std::vector<std::string>& arguments, const Words& words,
                      platform::JournalFiles& files);

}  // namespace quorin::hostcli

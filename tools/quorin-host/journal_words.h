/*
 * Declares the texts the journal commands print, one object per language, and the lookup that
 * finds the object matching the program's general words.
 */
#pragma once

#include <string_view>

#include "host_words.h"

namespace quorin::hostcli {

// What `quorin-host journal` says, in the language of the rest of the program.
struct JournalWords {
    // The fields are views that own nothing, so they must point at text that outlives the object,
    // such as string literals. The tables initialize them by name in this order, so moving a field
    // here means moving it there.
    std::string_view usage;
    std::string_view unknownSubcommand;
    std::string_view unknownOption;
    std::string_view needsValue;
    std::string_view badNumber;
    std::string_view badDocuments;
    std::string_view noUserFolder;
    std::string_view cannotWrite;
    std::string_view cannotRead;
    std::string_view switchedOn;
    std::string_view switchedOff;
    std::string_view wasOff;
    std::string_view statusOn;
    std::string_view statusOff;
    std::string_view statusSettings;
    std::string_view statusFolder;
    std::string_view statusFile;
    std::string_view statusNoFiles;
    std::string_view packed;
    std::string_view nothingToShow;
    std::string_view unreadableLines;
    std::string_view lineOpened;
    std::string_view lineNotOpened;
    std::string_view lineClosed;
    std::string_view lineBroken;
    std::string_view silence;
    std::string_view readFailed;
    std::string_view journalStopped;
    std::string_view telnetSent;
    std::string_view telnetReceived;
    std::string_view callEnded;
    std::string_view outsideCall;
};

// Without extern a const object at namespace scope is private to its source file, and other files
// could not link to it.
extern const JournalWords kEnglishJournalWords;
extern const JournalWords kRussianJournalWords;

// The journal's words in the language `words` are in.
const JournalWords& JournalWordsFor(const Words& words);

}  // namespace quorin::hostcli

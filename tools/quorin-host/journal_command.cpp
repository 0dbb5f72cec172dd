/*
 * Carries out the `journal` subcommands: it writes or removes the settings file, lists the
 * journal's files, replays them as readable text or packs them into a zip. RunJournalCommand finds
 * the word "journal", sorts what follows the subcommand into Options and passes them to one
 * function per subcommand, whose result is the exit status. A mistake in the command line is
 * thrown by Refuse and caught in RunJournalCommand alone, while a failed file operation is
 * complained about on the spot and returned as kExitSetupFailure. The settings file is the state
 * the subcommands share, since it decides which folder they look in.
 */
#include "journal_command.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "host_command_line.h"
#include "host_main.h"
#include "host_system.h"
#include "journal/journal_folder.h"
#include "journal/journal_record.h"
#include "journal/journal_settings.h"
#include "journal_view.h"
#include "journal_words.h"
#include "stored_zip.h"

namespace quorin::hostcli {

namespace {

constexpr std::string_view kJournalWord = "journal";
constexpr std::string_view kLanguageOption = "--language";
// A journal file is at most its rotation size and a record beyond it.
constexpr size_t kLongestJournalFile = journal::JournalSettings::kMaxFileBytes + 8 * 1024 * 1024;

// Does not derive from std::exception, so a handler for that type would let it pass;
// RunJournalCommand catches it by its own type.
struct JournalUsage {
    std::string message;
};

// Being noreturn, it lets callers use a value straight after checking it, as in `if (!value)
// Refuse(...)` followed by `*value`.
[[noreturn]] void Refuse(std::string message) { throw JournalUsage{std::move(message)}; }

// The options of one subcommand: `--name value` or `--name=value`, then the rest in order.
class Options {
public:
    // `from` is the index just past the subcommand. Both `--files 3` and `--files=3` become
    // {"--files", "3"}; a final `--files` with nothing after it gets no value, which the
    // subcommands then refuse. Names are not checked here, because each subcommand knows its own.
    Options(const std::vector<std::string>& arguments, size_t from) {
        for (size_t at = from; at < arguments.size(); ++at) {
            const std::string& argument = arguments[at];
            // No subcommand reads the language, so the option and its value are dropped here;
            // otherwise they would be refused as unknown.
            if (argument == kLanguageOption) {
                ++at;
                continue;
            }
            if (argument.starts_with(std::string(kLanguageOption) + "=")) continue;
            // A lone "--" and words with a single dash are kept as plain arguments, and options
            // may still follow them.
            if (!argument.starts_with("--") || argument == "--") {
                rest.push_back(argument);
                continue;
            }
            const size_t equals = argument.find('=');
            // The split is at the first '=', so a value may hold others: `--dir=a=b` gives "a=b".
            // `--dir=` gives an empty value, which is not the same as a missing one.
            if (equals != std::string::npos) {
                named.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
            } else if (at + 1 < arguments.size()) {
                named.emplace_back(argument, arguments[++at]);
            } else {
                named.emplace_back(argument, std::nullopt);
            }
        }
    }

    // Repeated options stay in the order given. The subcommands walk the list and assign as they
    // go, so for a plain setting such as `--files` the last one wins.
    std::vector<std::pair<std::string, std::optional<std::string>>> named;
    std::vector<std::string> rest;
};

// Reads a decimal number within low and high, both included. The end pointer must reach the end of
// the text, so "10k" is refused although its digits read well; an empty text, a minus sign and a
// number beyond 64 bits are refused as well.
uint64_t ReadBound(const JournalWords& words, const std::string& option, const std::string& value,
                   uint64_t low, uint64_t high) {
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < low ||
        number > high) {
        Refuse(Fill(words.badNumber, {option, value}));
    }
    return number;
}

// Reads the settings afresh on each call, so the answer changes as soon as the settings file is
// written or removed. Callers must mind on which side of such a step they ask.
std::string JournalFolderOf(platform::JournalFiles& files) {
    if (auto settings = journal::ReadJournalSettings(files)) return settings->folder;
    return files.Folders().journal;
}

// The journal's files in a folder, oldest first.
std::vector<std::string> JournalFileNames(platform::JournalFiles& files,
                                          const std::string& folder) {
    std::vector<std::string> names = files.List(folder);
    std::erase_if(names, [](const std::string& name) { return !journal::IsJournalFileName(name); });
    // Age is judged by name alone, not by file times. Show depends on this order to replay the
    // records in sequence.
    std::sort(names.begin(), names.end());
    return names;
}

// Begins from default settings, not from the stored ones: `on --files 3` after `on --dir X` no
// longer has X. Each option is checked before anything is written, so a refused command leaves the
// earlier settings file as it was.
int SwitchOn(const Options& options, const JournalWords& words, platform::JournalFiles& files) {
    journal::JournalSettings settings;
    for (const auto& [name, value] : options.named) {
        if (!value) Refuse(Fill(words.needsValue, {name}));
        if (name == "--dir") {
            settings.folder = *value;
        } else if (name == "--file-bytes") {
            settings.fileBytes =
                ReadBound(words, name, *value, journal::JournalSettings::kMinFileBytes,
                          journal::JournalSettings::kMaxFileBytes);
        } else if (name == "--files") {
            // The range check comes before the narrowing to 32 bits; zero files is refused by the
            // lower bound of 1.
            settings.files = static_cast<uint32_t>(
                ReadBound(words, name, *value, 1, journal::JournalSettings::kMaxFiles));
        } else if (name == "--documents") {
            if (*value != "digest" && *value != "whole") Refuse(Fill(words.badDocuments, {*value}));
            settings.wholeDocuments = *value == "whole";
        } else {
            Refuse(Fill(words.unknownOption, {"on", name}));
        }
    }
    if (!options.rest.empty()) Refuse(Fill(words.unknownOption, {"on", options.rest[0]}));
    const std::string path = journal::SettingsPath(files);
    if (path.empty()) Refuse(std::string(words.noUserFolder));
    const std::string folder = files.Folders().configuration;
    // The folder has to be there before the file can be put in it. Zero means success, and Replace
    // is skipped after a failure so that `failure` keeps the first code for the message.
    uint32_t failure = files.MakeFolders(folder);
    if (failure == 0) failure = files.Replace(path, journal::FormatJournalSettings(settings));
    if (failure != 0) {
        Complain(Fill(words.cannotWrite, {path, std::to_string(failure)}));
        return kExitSetupFailure;
    }
    // The folder is looked up after the write, so the message names the one that the new settings
    // lead to.
    Say(Fill(words.switchedOn, {JournalFolderOf(files), path}));
    return kExitSuccess;
}

int SwitchOff(const JournalWords& words, platform::JournalFiles& files) {
    const std::string path = journal::SettingsPath(files);
    if (path.empty()) Refuse(std::string(words.noUserFolder));
    // Must be read before the settings are removed: afterwards JournalFolderOf would fall back to
    // the default folder and the message could name the wrong one.
    const std::string folder = JournalFolderOf(files);
    // Switching off what is already off counts as success, so the command can be repeated.
    if (!journal::ReadJournalSettings(files)) {
        Say(std::string(words.wasOff));
        return kExitSuccess;
    }
    // Only the settings file goes; the journal files already written stay in their folder.
    if (const uint32_t failure = files.Remove(path)) {
        Complain(Fill(words.cannotWrite, {path, std::to_string(failure)}));
        return kExitSetupFailure;
    }
    Say(Fill(words.switchedOff, {path, folder}));
    return kExitSuccess;
}

int ShowStatus(const JournalWords& words, platform::JournalFiles& files) {
    const std::optional<journal::JournalSettings> settings = journal::ReadJournalSettings(files);
    Say(std::string(settings ? words.statusOn : words.statusOff));
    if (settings) {
        Say(Fill(words.statusSettings,
                 {journal::SettingsPath(files), std::to_string(settings->fileBytes),
                  std::to_string(settings->files), settings->wholeDocuments ? "whole" : "digest"}));
    }
    // The folder and its files are listed with the journal off too, since files from an earlier
    // run may still be there.
    const std::string folder = JournalFolderOf(files);
    Say(Fill(words.statusFolder, {folder}));
    const std::vector<std::string> names = JournalFileNames(files, folder);
    if (names.empty()) Say(std::string(words.statusNoFiles));
    for (const std::string& name : names) {
        const auto size = files.Size(platform::JoinPath(folder, name));
        // A file may vanish between the listing and this call; a size that cannot be had shows as
        // "?" and the listing goes on.
        Say(Fill(words.statusFile, {name, size ? std::to_string(*size) : "?"}));
    }
    return kExitSuccess;
}

int Show(const Options& options, const Words& hostWords, const JournalWords& words,
         platform::JournalFiles& files) {
    JournalFilter filter;
    for (const auto& [name, value] : options.named) {
        if (!value) Refuse(Fill(words.needsValue, {name}));
        if (name == "--since") {
            if (!ParseSince(*value, filter.since)) Refuse(Fill(words.badNumber, {name, *value}));
        } else if (name == "--component") {
            if (!ParseComponentId(*value, filter)) Refuse(Fill(words.badNumber, {name, *value}));
        } else {
            Refuse(Fill(words.unknownOption, {"show", name}));
        }
    }
    // Files named on the command line take the place of the journal folder and are used as given,
    // without the check on journal file names.
    std::vector<std::string> paths = options.rest;
    if (paths.empty()) {
        const std::string folder = JournalFolderOf(files);
        for (const std::string& name : JournalFileNames(files, folder)) {
            paths.push_back(platform::JoinPath(folder, name));
        }
    }
    int status = kExitSuccess;
    size_t shown = 0;
    for (const std::string& path : paths) {
        const std::optional<std::string> text = files.Read(path, kLongestJournalFile);
        if (!text) {
            Complain(Fill(words.cannotRead, {path}));
            // One unreadable file fails the exit status but does not keep the others from being
            // shown.
            status = kExitSetupFailure;
            continue;
        }
        // Each file gets its own view, so a cut last line or an open call in one file does not run
        // on into the next.
        JournalView view(hostWords, filter, [](std::string_view line) { Say(line); });
        view.Feed(*text);
        // Finish has to come before shown(), because a last line without a newline is only shown
        // and counted there. Unreadable lines are reported but leave the exit status alone.
        if (const size_t unreadable = view.Finish()) {
            Complain(Fill(words.unreadableLines, {path, std::to_string(unreadable)}));
        }
        shown += view.shown();
    }
    // Said only when every file could be read, so that a failed read is not taken for an empty
    // journal.
    if (shown == 0 && status == kExitSuccess) Say(std::string(words.nothingToShow));
    return status;
}

int Pack(const Options& options, const JournalWords& words, platform::JournalFiles& files) {
    std::string output;
    for (const auto& [name, value] : options.named) {
        if (!value) Refuse(Fill(words.needsValue, {name}));
        if (name != "--output") Refuse(Fill(words.unknownOption, {"pack", name}));
        output = *value;
    }
    if (!options.rest.empty()) Refuse(Fill(words.unknownOption, {"pack", options.rest[0]}));
    // One reading of the clock serves both the default file name and the archive, so the two
    // agree.
    const uint64_t now = files.WallClockMs();
    // An empty `--output=` ends up here too and gets the default name, which has no folder part.
    if (output.empty()) output = "zorm-journal-" + journal::FormatUtcStamp(now) + ".zip";

    std::vector<ZipEntry> entries;
    const std::string settingsPath = journal::SettingsPath(files);
    if (!settingsPath.empty()) {
        if (auto text = files.Read(settingsPath, kLongestJournalFile)) {
            entries.push_back({std::string(journal::kSettingsFileName), std::move(*text)});
        }
    }
    const std::string folder = JournalFolderOf(files);
    for (const std::string& name : JournalFileNames(files, folder)) {
        if (auto text = files.Read(platform::JoinPath(folder, name), kLongestJournalFile)) {
            // The prefix puts journal files in a folder of their own inside the archive, apart
            // from the settings at its root.
            entries.push_back({"journal/" + name, std::move(*text)});
        }
    }
    if (const uint32_t failure = files.Replace(output, BuildStoredZip(entries, now))) {
        Complain(Fill(words.cannotWrite, {output, std::to_string(failure)}));
        return kExitSetupFailure;
    }
    // The count includes the settings file: settings and three journal files make 4.
    Say(Fill(words.packed, {std::to_string(entries.size()), output}));
    return kExitSuccess;
}

// Where the subcommand's word is, past the options that may come before "journal".
std::optional<size_t> JournalWordAt(const std::vector<std::string>& arguments) {
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // The value is stepped over together with the option, so `--language en journal show`
        // gives 2. Without that, "en" would be taken for the first word and the search would end.
        if (argument == kLanguageOption) {
            ++at;
            continue;
        }
        if (argument.starts_with("--language=")) continue;
        if (argument == kJournalWord) return at;
        // The first word decides: in `info journal` the second word is no journal command.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool IsJournalCommand(const std::vector<std::string>& arguments) {
    return JournalWordAt(arguments).has_value();
}

int RunJournalCommand(const std::vector<std::string>& arguments, const Words& hostWords,
                      platform::JournalFiles& files) {
    const JournalWords& words = JournalWordsFor(hostWords);
    // The optional is used unchecked, so callers must have had true from IsJournalCommand for the
    // same arguments.
    const size_t at = *JournalWordAt(arguments);
    try {
        // The length is tested first, so the next argument is never read past the end. A bare
        // `journal` prints the same usage as `--help` but returns kExitUsage, because nothing was
        // asked for.
        if (at + 1 >= arguments.size() || arguments[at + 1] == "--help" ||
            arguments[at + 1] == "help") {
            WriteOutput(words.usage);
            return at + 1 >= arguments.size() ? kExitUsage : kExitSuccess;
        }
        const std::string& subcommand = arguments[at + 1];
        const Options options(arguments, at + 2);
        if (subcommand == "on") return SwitchOn(options, words, files);
        if (subcommand == "off" || subcommand == "status") {
            // These two take no arguments. If several are given, the message names the first
            // option, or the first plain word when there is no option.
            if (!options.named.empty() || !options.rest.empty()) {
                Refuse(Fill(words.unknownOption,
                            {subcommand,
                             options.named.empty() ? options.rest[0] : options.named[0].first}));
            }
            return subcommand == "off" ? SwitchOff(words, files) : ShowStatus(words, files);
        }
        if (subcommand == "show") return Show(options, hostWords, words, files);
        if (subcommand == "pack") return Pack(options, words, files);
        // Refuse does not return, so no path leaves the try block without a status.
        Refuse(Fill(words.unknownSubcommand, {subcommand}));
    } catch (const JournalUsage& usage) {
        Complain(usage.message);
        WriteError(std::string(hostWords.tryHelp) + "\n");
        return kExitUsage;
    }
}

}  // namespace quorin::hostcli

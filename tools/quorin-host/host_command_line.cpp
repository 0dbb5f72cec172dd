/*
 * Turns the arguments into a HostRequest in two passes. The first walks them from left to right,
 * collects the command word, the positional arguments and the option values, and refuses what can
 * be judged without knowing the command, such as an unknown option or a setting given twice. The
 * second checks what was collected against the command, because options may stand before the
 * command word. A refusal is raised as CommandLineError with a pointer to a Words member, so its
 * text is chosen later, when Explain gets the words of a language.
 */
#include "host_command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <string_view>

namespace quorin::hostcli {

namespace {

// Ties an option to the driver setting it fills. An option with takesValue false means true by its
// mere presence and goes into the request marked as Boolean.
struct SettingOption {
    std::string_view option;
    std::u16string_view setting;
    bool takesValue;
    // status reads the printer's state and needs only the line.
    bool forStatus;
};

// Applied in this order whatever the order on the command line, so the port is always set before
// anything that is checked against it.
constexpr std::array<SettingOption, 5> kSettingOptions = {{
    {"--port", u"ComPort", true, true},
    {"--baud", u"BaudRate", true, true},
    {"--line-length", u"LineLength", true, false},
    {"--feed", u"FeedLines", true, false},
    {"--cut", u"CutPaper", false, false},
}};

constexpr uint32_t kLowestSpeed = 1200;
constexpr uint32_t kHighestSpeed = 115200;

struct CommandName {
    std::string_view word;
    HostCommand command;
};

constexpr std::array<CommandName, 7> kCommands = {{
    {"info", HostCommand::kInfo},
    {"parameters", HostCommand::kParameters},
    {"test", HostCommand::kTest},
    {"print", HostCommand::kPrint},
    {"status", HostCommand::kStatus},
    {"scan", HostCommand::kScan},
    {"help", HostCommand::kHelp},
}};

std::optional<HostCommand> CommandNamed(std::string_view word) {
    for (const CommandName& name : kCommands) {
        if (name.word == word) return name.command;
    }
    return std::nullopt;
}

std::string_view WordFor(HostCommand command) {
    for (const CommandName& name : kCommands) {
        if (name.command == command) return name.word;
    }
    return {};
}

bool TakesSetting(HostCommand command, const SettingOption& option) {
    return command == HostCommand::kTest || command == HostCommand::kPrint ||
           (command == HostCommand::kStatus && option.forStatus);
}

// Does not return, so callers go on without an else: after a refusal for a missing command, the
// optional is known to hold a value.
[[noreturn]] void Refuse(std::string_view Words::*text, std::string subject = {},
                         std::string detail = {}) {
    throw CommandLineError{text, std::move(subject), std::move(detail)};
}

// Cuts the list at commas and drops empty pieces, so COM1,,COM2 gives two items. A list with no
// piece left, such as a lone comma, is refused in the name of the option.
std::vector<std::string> SplitList(const std::string& option, const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= list.size()) {
        // After the last comma find returns npos; min turns that into the end of the text, so the
        // last piece is cut like the others and start then passes size, which ends the loop.
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) items.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    if (items.empty()) Refuse(&Words::emptyList, option);
    return items;
}

std::vector<uint32_t> ParseSpeeds(const std::string& list) {
    std::vector<uint32_t> speeds;
    for (const std::string& item : SplitList("--speeds", list)) {
        uint32_t speed = 0;
        const auto [end, failure] = std::from_chars(item.data(), item.data() + item.size(), speed);
        // from_chars stops at the first character that is no digit and still reports success, so
        // 9600x is caught by comparing end with the end of the item. A minus sign or a number too
        // large for 32 bits shows up in failure.
        if (failure != std::errc() || end != item.data() + item.size() || speed < kLowestSpeed ||
            speed > kHighestSpeed) {
            Refuse(&Words::badSpeed, item);
        }
        // Duplicates are dropped, not refused, and the sort below puts the fastest first:
        // 9600,115200,9600 gives 115200, 9600.
        if (std::find(speeds.begin(), speeds.end(), speed) == speeds.end()) {
            speeds.push_back(speed);
        }
    }
    std::sort(speeds.begin(), speeds.end(), std::greater<>());
    return speeds;
}

}  // namespace

std::string Explain(const CommandLineError& error, const Words& words) {
    return Fill(words.*error.text, {error.subject, error.detail});
}

const std::vector<uint32_t>& StandardLineSpeeds() {
    static const std::vector<uint32_t> speeds = {115200, 57600, 38400, 19200,
                                                 9600,   4800,  2400,  1200};
    return speeds;
}

// Takes the first --language that has a value and refuses nothing; the result is empty when there
// is none. Whether the tool speaks that language is checked in ParseCommandLine.
std::string LanguageAsked(const std::vector<std::string>& arguments) {
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--") break;
        if (argument == "--language" && at + 1 < arguments.size()) return arguments[at + 1];
        if (argument.rfind("--language=", 0) == 0) return argument.substr(11);
    }
    return {};
}

HostRequest ParseCommandLine(const std::vector<std::string>& arguments) {
    HostRequest request;
    std::optional<HostCommand> command;
    std::vector<std::string> positional;
    // One slot per row of kSettingOptions, at the same index. A filled slot means the option was
    // given, even with an empty value, which is how a repeat is noticed.
    std::array<std::optional<std::string>, kSettingOptions.size()> settingValues;
    std::optional<std::string> ports;
    std::optional<std::string> speeds;
    bool libraryGiven = false;
    bool languageGiven = false;
    bool helpAsked = false;
    bool versionAsked = false;
    bool optionsEnded = false;

    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // After a bare -- or without a leading dash, an argument is a word: the first names the
        // command, later ones are positional. An empty argument and a lone dash count as words
        // too.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (!command) {
                command = CommandNamed(argument);
                if (!command) Refuse(&Words::unknownCommand, argument);
            } else {
                positional.push_back(argument);
            }
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> inlineValue;
        if (const size_t equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }
        // An inline value wins; otherwise the next argument is consumed by moving the loop's own
        // index, so the loop does not see it again. It is taken even if it begins with a dash.
        auto takeValue = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (at + 1 >= arguments.size()) Refuse(&Words::needsValue, name);
            return arguments[++at];
        };
        auto refuseValue = [&]() {
            if (inlineValue) Refuse(&Words::takesNoValue, name);
        };
        auto takeOnce = [&](std::optional<std::string>& slot) {
            if (slot) Refuse(&Words::givenTwice, name);
            slot = takeValue();
        };

        if (name == "--help" || name == "-h") {
            refuseValue();
            helpAsked = true;
            continue;
        }
        if (name == "--version") {
            refuseValue();
            versionAsked = true;
            continue;
        }
        if (name == "--library") {
            if (libraryGiven) Refuse(&Words::givenTwice, name);
            request.libraryPath = takeValue();
            // An empty libraryPath in the request already means the default library, so an
            // explicitly empty value is refused instead of silently choosing that default.
            if (request.libraryPath.empty()) Refuse(&Words::needsPath, name);
            libraryGiven = true;
            continue;
        }
        if (name == "--language") {
            if (languageGiven) Refuse(&Words::givenTwice, name);
            request.languageCode = takeValue();
            if (request.languageCode.empty()) Refuse(&Words::needsLanguageCode, name);
            // One language a run: a code the tool has no words for would mix two.
            if (!SpeaksLanguage(request.languageCode)) {
                Refuse(&Words::unknownLanguage, request.languageCode,
                       std::string(kSpokenLanguages));
            }
            languageGiven = true;
            continue;
        }
        if (name == "--trace") {
            refuseValue();
            if (request.trace) Refuse(&Words::givenTwice, name);
            request.trace = true;
            continue;
        }
        if (name == "--ports") {
            takeOnce(ports);
            continue;
        }
        if (name == "--speeds") {
            takeOnce(speeds);
            continue;
        }
        bool known = false;
        for (size_t i = 0; i < kSettingOptions.size(); ++i) {
            if (name != kSettingOptions[i].option) continue;
            known = true;
            if (settingValues[i]) Refuse(&Words::givenTwice, name);
            if (kSettingOptions[i].takesValue) {
                settingValues[i] = takeValue();
            } else {
                refuseValue();
                settingValues[i] = "true";
            }
        }
        if (!known) Refuse(&Words::unknownOption, name);
    }

    // Help goes before version, and both before the check for a command, so --help works alone. An
    // unknown option beside it has already been refused in the loop.
    if (helpAsked) {
        request.command = HostCommand::kHelp;
        return request;
    }
    if (versionAsked) {
        request.command = HostCommand::kVersion;
        return request;
    }
    if (!command) Refuse(&Words::noCommand);
    request.command = *command;

    if (request.command == HostCommand::kHelp) {
        if (!positional.empty()) Refuse(&Words::helpTakesNothing);
        return request;
    }
    const std::string commandWord(WordFor(request.command));
    // Walking the table instead of the arguments gives the settings their fixed order: --cut
    // --port COM3 yields ComPort, then CutPaper.
    for (size_t i = 0; i < kSettingOptions.size(); ++i) {
        if (!settingValues[i]) continue;
        if (!TakesSetting(request.command, kSettingOptions[i])) {
            Refuse(&Words::notForCommand, std::string(kSettingOptions[i].option), commandWord);
        }
        request.settings.push_back({std::u16string(kSettingOptions[i].setting), *settingValues[i],
                                    !kSettingOptions[i].takesValue});
    }
    const bool traced = request.command == HostCommand::kTest ||
                        request.command == HostCommand::kPrint ||
                        request.command == HostCommand::kStatus;
    if (request.trace && !traced) Refuse(&Words::notForCommand, "--trace", commandWord);
    const bool scan = request.command == HostCommand::kScan;
    if (ports && !scan) Refuse(&Words::notForCommand, "--ports", commandWord);
    if (speeds && !scan) Refuse(&Words::notForCommand, "--speeds", commandWord);
    if (ports) request.scanPorts = SplitList("--ports", *ports);
    // Speeds are filled in for whatever command gets this far, while scanPorts stays empty when
    // --ports is absent.
    request.scanSpeeds = speeds ? ParseSpeeds(*speeds) : StandardLineSpeeds();

    if (request.command == HostCommand::kPrint) {
        if (positional.empty()) Refuse(&Words::needsDocument);
        if (positional.size() > 1) Refuse(&Words::oneDocumentOnly);
        request.documentPath = positional.front();
    } else if (!positional.empty()) {
        Refuse(&Words::unexpectedArgument, positional.front());
    }
    return request;
}

}  // namespace quorin::hostcli

#include "host_command_line.h"

#include <array>
#include <optional>
#include <string_view>

namespace quorin::hostcli {

namespace {

struct SettingOption {
    std::string_view option;
    std::u16string_view setting;
    bool takesValue;
};

// Applied in this order whatever the order on the command line, so the port is always set before
// anything that is checked against it.
constexpr std::array<SettingOption, 5> kSettingOptions = {{
    {"--port", u"ComPort", true},
    {"--baud", u"BaudRate", true},
    {"--line-length", u"LineLength", true},
    {"--feed", u"FeedLines", true},
    {"--cut", u"CutPaper", false},
}};

std::optional<HostCommand> CommandNamed(std::string_view word) {
    if (word == "info") return HostCommand::kInfo;
    if (word == "parameters") return HostCommand::kParameters;
    if (word == "test") return HostCommand::kTest;
    if (word == "print") return HostCommand::kPrint;
    if (word == "help") return HostCommand::kHelp;
    return std::nullopt;
}

bool TakesSettings(HostCommand command) {
    return command == HostCommand::kTest || command == HostCommand::kPrint;
}

}  // namespace

HostRequest ParseCommandLine(const std::vector<std::string>& arguments) {
    HostRequest request;
    std::optional<HostCommand> command;
    std::vector<std::string> positional;
    std::array<std::optional<std::string>, kSettingOptions.size()> settingValues;
    bool libraryGiven = false;
    bool languageGiven = false;
    bool helpAsked = false;
    bool versionAsked = false;
    bool optionsEnded = false;

    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (!command) {
                command = CommandNamed(argument);
                if (!command) throw CommandLineError{"unknown command '" + argument + "'"};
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
        auto takeValue = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (at + 1 >= arguments.size()) throw CommandLineError{name + " needs a value"};
            return arguments[++at];
        };
        auto refuseValue = [&]() {
            if (inlineValue) throw CommandLineError{name + " takes no value"};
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
            if (libraryGiven) throw CommandLineError{"--library given twice"};
            request.libraryPath = takeValue();
            if (request.libraryPath.empty()) throw CommandLineError{"--library needs a path"};
            libraryGiven = true;
            continue;
        }
        if (name == "--language") {
            if (languageGiven) throw CommandLineError{"--language given twice"};
            request.languageCode = takeValue();
            if (request.languageCode.empty()) throw CommandLineError{"--language needs a code"};
            languageGiven = true;
            continue;
        }
        bool known = false;
        for (size_t i = 0; i < kSettingOptions.size(); ++i) {
            if (name != kSettingOptions[i].option) continue;
            known = true;
            if (settingValues[i]) throw CommandLineError{name + " given twice"};
            if (kSettingOptions[i].takesValue) {
                settingValues[i] = takeValue();
            } else {
                refuseValue();
                settingValues[i] = "true";
            }
        }
        if (!known) throw CommandLineError{"unknown option '" + name + "'"};
    }

    if (helpAsked) {
        request.command = HostCommand::kHelp;
        return request;
    }
    if (versionAsked) {
        request.command = HostCommand::kVersion;
        return request;
    }
    if (!command) throw CommandLineError{"no command given"};
    request.command = *command;

    if (request.command == HostCommand::kHelp) {
        if (!positional.empty()) throw CommandLineError{"help takes no further arguments"};
        return request;
    }
    for (size_t i = 0; i < kSettingOptions.size(); ++i) {
        if (!settingValues[i]) continue;
        if (!TakesSettings(request.command)) {
            throw CommandLineError{std::string(kSettingOptions[i].option) +
                                   " applies only to the test and print commands"};
        }
        request.settings.push_back({std::u16string(kSettingOptions[i].setting), *settingValues[i],
                                    !kSettingOptions[i].takesValue});
    }
    if (request.command == HostCommand::kPrint) {
        if (positional.empty()) throw CommandLineError{"print needs the document file"};
        if (positional.size() > 1) throw CommandLineError{"print takes one document file"};
        request.documentPath = positional.front();
    } else if (!positional.empty()) {
        throw CommandLineError{"unexpected argument '" + positional.front() + "'"};
    }
    return request;
}

std::string UsageText() {
    return R"(Usage: quorin-host [--library PATH] [--language CODE] COMMAND [OPTIONS]

Loads the Quorin receipt-printer add-in the way the business platform does and calls it, to
check a shop's printer and driver without the platform.

Commands:
  info                 version, description and methods of the driver
  parameters           the settings description the driver hands to the platform
  test [SETTINGS]      connect to the printer once and show the driver's test report
  print [SETTINGS] FILE.xml
                       connect, print the document (UTF-8 XML) and disconnect

Settings (test and print):
  --port COMn          serial port of the printer (the driver's default is COM7);
                       the Linux build of the driver opens COMn as /dev/ttyS(n-1)
  --baud N             line speed in bits per second (default 115200)
  --line-length N      print width in characters; 0 uses the printer's own width (default 0)
  --feed N             lines fed after the document (default 7)
  --cut                cut the paper after the document (needs a feed of at least 7)

General options:
  --library PATH       the add-in library to load (default: the one beside this program)
  --language CODE      interface language reported to the driver, for example en or ru
  --help               this text
  --version            the version of this program

Exit status: 0 done; 1 the driver reported a failure (its message is shown); 2 the command line
is wrong; 3 the library or the document file could not be used.

Examples:
  quorin-host test --port COM3 --baud 9600
  quorin-host print --port COM3 --cut receipt.xml
)";
}

}  // namespace quorin::hostcli

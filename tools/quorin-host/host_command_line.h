#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host_words.h"

namespace quorin::hostcli {

enum class HostCommand { kHelp, kVersion, kInfo, kParameters, kTest, kPrint, kStatus, kScan };

// One driver setting as the technician gave it, handed to SetParameter unchanged so the driver
// itself judges the value.
struct SettingArgument {
    std::u16string name;
    std::string value;
    bool isBoolean = false;
};

struct HostRequest {
    HostCommand command = HostCommand::kHelp;
    // Empty: the add-in library beside the executable.
    std::string libraryPath;
    // Empty: no interface language is reported, so the driver keeps its own default.
    std::string languageCode;
    // In the order SetParameter receives them.
    std::vector<SettingArgument> settings;
    std::string documentPath;
    // Every frame is shown; the command runs on the printer link instead of the add-in.
    bool trace = false;
    // scan: empty means every port the system has and every speed the settings offer.
    std::vector<std::string> scanPorts;
    std::vector<uint32_t> scanSpeeds;
};

// A command line that cannot be carried out: which text says so, and the values it names.
struct CommandLineError {
    std::string_view Words::*text;
    std::string subject;
    std::string detail;
};

std::string Explain(const CommandLineError& error, const Words& words);

// `arguments` excludes the program name; all texts are UTF-8. Raises CommandLineError.
HostRequest ParseCommandLine(const std::vector<std::string>& arguments);

// The language the command line asks for, also when the rest of it is wrong, so that even the
// complaint about it is in that language.
std::string LanguageAsked(const std::vector<std::string>& arguments);

// Line speeds the driver's BaudRate setting offers as standard serial speeds, fastest first.
const std::vector<uint32_t>& StandardLineSpeeds();

// Exit status of the program.
enum ExitStatus : int {
    kExitSuccess = 0,
    kExitDriverFailure = 1,
    kExitUsage = 2,
    kExitSetupFailure = 3,
    kExitNotReady = 4,
    kExitInterrupted = 130,
};

}  // namespace quorin::hostcli

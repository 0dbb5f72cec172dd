#pragma once

#include <string>
#include <vector>

namespace quorin::hostcli {

enum class HostCommand { kHelp, kVersion, kInfo, kParameters, kTest, kPrint };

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
};

// A command line that cannot be carried out; the message says what to change.
struct CommandLineError {
    std::string message;
};

// `arguments` excludes the program name; all texts are UTF-8. Raises CommandLineError.
HostRequest ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

// Exit status of the program.
enum ExitStatus : int {
    kExitSuccess = 0,
    kExitDriverFailure = 1,
    kExitUsage = 2,
    kExitSetupFailure = 3,
};

}  // namespace quorin::hostcli

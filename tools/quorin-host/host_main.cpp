#include "host_main.h"

#include <exception>
#include <string_view>

#include "addin_session.h"
#include "host_command_line.h"
#include "host_system.h"
#include "host_text.h"

namespace quorin::hostcli {

namespace {

constexpr std::string_view kProgram = "quorin-host";

void Say(std::string_view line) {
    WriteOutput(line);
    WriteOutput("\n");
}

void Complain(std::string_view line) {
    WriteError(std::string(kProgram) + ": " + std::string(line) + "\n");
}

// Shows the driver's own message after a failed method; the exit status follows from it.
int ReportDriverFailure(AddInSession& session, std::string_view what) {
    const DriverFailure failure = session.LastError();
    Complain(std::string(what) + " failed (code " + std::to_string(failure.code) +
             "): " + EncodeUtf8(failure.message));
    return kExitDriverFailure;
}

std::string LibraryPath(const HostRequest& request) {
    if (!request.libraryPath.empty()) return request.libraryPath;
    return JoinPath(ExecutableDirectory(), QUORIN_ADDIN_FILE_NAME);
}

int ShowInfo(AddInSession& session, const std::string& libraryPath) {
    Say("Library:        " + libraryPath);
    Say("Class names:    " + EncodeUtf8(session.classNames()));
    Say("Extension name: " + EncodeUtf8(session.extensionName()));
    Say("Interface:      " + std::to_string(session.interfaceVersion()) + ", attach type " +
        std::to_string(session.attachType()));

    int status = kExitSuccess;
    {
        CallArguments none(0);
        tVariant version;
        session.Call(u"GetVersion", none, version);
        if (version.vt == VTYPE_PWSTR) {
            Say("Version:        " + EncodeUtf8(session.TakeString(version)));
        } else {
            status = ReportDriverFailure(session, "GetVersion");
        }
    }
    {
        CallArguments description(7);
        if (session.CallForSuccess(u"GetDescription", description)) {
            Say("Name:           " + EncodeUtf8(session.TakeString(description[0])));
            Say("Description:    " + EncodeUtf8(session.TakeString(description[1])));
            Say("Equipment type: " + EncodeUtf8(session.TakeString(description[2])));
            std::u16string rest;
            for (size_t i = 3; i < 7; ++i) {
                if (!rest.empty()) rest += u", ";
                rest += DescribeVariant(description[i]);
                session.TakeString(description[i]);
            }
            Say("Other values:   " + EncodeUtf8(rest));
        } else {
            for (size_t i = 0; i < 7; ++i) session.TakeString(description[i]);
            status = ReportDriverFailure(session, "GetDescription");
        }
    }

    const long count = session.MethodCount();
    Say("Methods:        " + std::to_string(count));
    for (long index = 0; index < count; ++index) {
        const long parameters = session.ParameterCount(index);
        Say("  " + std::string(index < 10 ? " " : "") + std::to_string(index) + "  " +
            EncodeUtf8(session.MethodName(index, 0)) + " / " +
            EncodeUtf8(session.MethodName(index, 1)) + " (" + std::to_string(parameters) +
            (parameters == 1 ? " parameter)" : " parameters)"));
    }
    return status;
}

int ShowParameters(AddInSession& session) {
    CallArguments arguments(1);
    if (!session.CallForSuccess(u"GetParameters", arguments)) {
        return ReportDriverFailure(session, "GetParameters");
    }
    Say(EncodeUtf8(session.TakeString(arguments[0])));
    return kExitSuccess;
}

// False when the driver refused a value; the failure has then been reported.
bool ApplySettings(AddInSession& session, const HostRequest& request) {
    for (const SettingArgument& setting : request.settings) {
        CallArguments arguments(2);
        arguments.SetString(0, setting.name);
        if (setting.isBoolean) {
            arguments.SetBool(1, setting.value == "true");
        } else {
            size_t badOffset = 0;
            const auto value = DecodeUtf8(setting.value, badOffset);
            if (!value) {
                throw HostFailure{"the value of " + EncodeUtf8(setting.name) + " is not UTF-8"};
            }
            arguments.SetString(1, *value);
        }
        if (!session.CallForSuccess(u"SetParameter", arguments)) {
            ReportDriverFailure(session,
                                "SetParameter " + EncodeUtf8(setting.name) + "=" + setting.value);
            return false;
        }
    }
    return true;
}

int TestPrinter(AddInSession& session, const HostRequest& request) {
    if (!ApplySettings(session, request)) return kExitDriverFailure;
    CallArguments arguments(2);
    const bool passed = session.CallForSuccess(u"DeviceTest", arguments);
    const std::u16string report = session.TakeString(arguments[0]);
    const std::u16string extra = session.TakeString(arguments[1]);
    if (!passed) return ReportDriverFailure(session, "DeviceTest");
    Say(EncodeUtf8(report));
    if (!extra.empty()) Say(EncodeUtf8(extra));
    return kExitSuccess;
}

std::u16string ReadDocument(const std::string& path) {
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        throw HostFailure{"cannot read the document " + path + ": " + error};
    }
    size_t badOffset = 0;
    auto text = DecodeUtf8(bytes, badOffset);
    if (!text) {
        throw HostFailure{"the document " + path + " is not UTF-8 text (byte " +
                          std::to_string(badOffset) + ")"};
    }
    return *text;
}

bool CloseDevice(AddInSession& session, const std::u16string& deviceId) {
    CallArguments arguments(1);
    arguments.SetString(0, deviceId);
    return session.CallForSuccess(u"Close", arguments);
}

int PrintDocument(AddInSession& session, const HostRequest& request,
                  const std::u16string& document) {
    if (!ApplySettings(session, request)) return kExitDriverFailure;

    CallArguments openArguments(1);
    if (!session.CallForSuccess(u"Open", openArguments)) {
        return ReportDriverFailure(session, "Open");
    }
    const std::u16string deviceId = session.TakeString(openArguments[0]);
    Say("Connected: " + EncodeUtf8(deviceId));

    int status = kExitSuccess;
    // Whatever happens while printing, the printer is closed again before the program ends.
    try {
        CallArguments printArguments(2);
        printArguments.SetString(0, deviceId);
        printArguments.SetString(1, document);
        if (session.CallForSuccess(u"PrintTextDocument", printArguments)) {
            Say("Printed:   " + request.documentPath);
        } else {
            status = ReportDriverFailure(session, "PrintTextDocument");
        }
    } catch (...) {
        try {
            CloseDevice(session, deviceId);
        } catch (...) {
            // The first failure is the one worth showing; Done closes the printer regardless.
        }
        throw;
    }

    if (CloseDevice(session, deviceId)) {
        Say("Closed:    " + EncodeUtf8(deviceId));
    } else {
        status = ReportDriverFailure(session, "Close");
    }
    return status;
}

int Run(const HostRequest& request) {
    switch (request.command) {
        case HostCommand::kHelp:
            WriteOutput(UsageText());
            return kExitSuccess;
        case HostCommand::kVersion:
            Say(std::string(kProgram) + " " + QUORIN_HOST_VERSION);
            return kExitSuccess;
        default:
            break;
    }
    // A document that cannot be read stops the run before anything is loaded or opened.
    std::u16string document;
    if (request.command == HostCommand::kPrint) document = ReadDocument(request.documentPath);

    const std::string libraryPath = LibraryPath(request);
    AddInSession session(libraryPath, request.languageCode);
    switch (request.command) {
        case HostCommand::kInfo:
            return ShowInfo(session, libraryPath);
        case HostCommand::kParameters:
            return ShowParameters(session);
        case HostCommand::kTest:
            return TestPrinter(session, request);
        case HostCommand::kPrint:
            return PrintDocument(session, request, document);
        default:
            return kExitUsage;
    }
}

}  // namespace

int RunHost(const std::vector<std::string>& arguments) {
    HostRequest request;
    try {
        request = ParseCommandLine(arguments);
    } catch (const CommandLineError& error) {
        Complain(error.message);
        WriteError("Run '" + std::string(kProgram) + " --help' for the commands and options.\n");
        return kExitUsage;
    }
    try {
        return Run(request);
    } catch (const HostFailure& failure) {
        Complain(failure.message);
        return kExitSetupFailure;
    } catch (const std::exception& error) {
        Complain(std::string("internal failure: ") + error.what());
        return kExitSetupFailure;
    }
}

}  // namespace quorin::hostcli

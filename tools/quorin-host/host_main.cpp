/*
 * Runs the program from its arguments to an exit status. RunHost picks the language, parses the
 * command line and hands the request to Run, which answers some commands directly and opens an
 * AddInSession for those that work through the add-in. The functions for those commands print
 * results with Say, and on a refused call go through ReportDriverFailure. Setup problems are
 * thrown as HostFailure and become a status in RunHost. Values the driver returns sit in
 * CallArguments or a tVariant, and their strings are read through TakeString.
 */
#include "host_main.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "addin_session.h"
#include "busy_port.h"
#include "common/version.h"
#include "document/document_reader.h"
#include "document_fault.h"
#include "driver_hint.h"
#include "host_command_line.h"
#include "host_system.h"
#include "host_text.h"
#include "journal_command.h"
#include "library_choice.h"
#include "printer_diagnostics.h"
#include "system_reason.h"

namespace quorin::hostcli {

namespace {

constexpr std::string_view kProgram = "quorin-host";

// The longest document the driver takes is counted in UTF-16 code units; in UTF-8 each of them
// takes at most three bytes (a pair of them, four), and a byte-order mark may come first.
constexpr size_t kUtf8ByteOrderMark = 3;
constexpr size_t kMaxDocumentBytes = 3 * kMaxDocumentCodeUnits + kUtf8ByteOrderMark;

// Shows the driver's own message after a failed method, and who holds a port it found busy; the
// exit status follows from it.
// A refused setting is explained by what the setting takes; any other failure by DriverHint.
int ReportDriverFailure(AddInSession& session, const Words& words, const HostRequest& request,
                        std::string_view what, const std::string& settingHint = {}) {
    // LastError is not told which method failed, so callers report a refused method before they
    // make another call; PrintDocument, for one, reports a refused print before it closes the
    // printer.
    const DriverFailure failure = session.LastError();
    Complain(Fill(words.methodFailed,
                  {what, std::to_string(failure.code), EncodeUtf8(failure.message)}));
    ComplainHint(settingHint.empty() ? DriverHint(what, failure.message, LineOfRun(request), words)
                                     : settingHint,
                 words);
    if (const auto refusal = PortOpenRefusal(failure.message)) {
        ComplainOfPortHolders(*refusal, words);
    }
    return kExitDriverFailure;
}

std::string LibraryPath(const HostRequest& request) {
    if (!request.libraryPath.empty()) return request.libraryPath;
    const std::string folder = ExecutableDirectory();
    return JoinPath(folder, ChooseLibraryName(QUORIN_ADDIN_FILE_NAME, FolderEntries(folder)));
}

// Counts code points by skipping UTF-8 continuation bytes, whose top two bits are 10: C3 A9 is two
// bytes and counts as one. ShowInfo pads by this count because byte lengths would push labels with
// non-ASCII letters out of line.
size_t Characters(std::string_view utf8) {
    size_t count = 0;
    for (char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

// A failed GetVersion or GetDescription is reported and remembered in status, and the listing goes
// on, so the technician still sees the methods.
int ShowInfo(AddInSession& session, const Words& words, const HostRequest& request,
             const std::string& libraryPath) {
    // The values line up one blank after the longest label of the language.
    size_t width = 0;
    for (std::string_view label :
         {words.labelLibrary, words.labelClassNames, words.labelExtension, words.labelInterface,
          words.labelVersion, words.labelName, words.labelDescription, words.labelEquipment,
          words.labelOtherValues, words.labelMethods}) {
        width = std::max(width, Characters(label) + 1);
    }
    auto line = [&](std::string_view label, const std::string& value) {
        // The width is at least one more than the count of a label in the list above, so the
        // subtraction cannot go below zero; a label printed here must therefore be in that list.
        // With a longest label of 12 characters the width is 13, and a label of 7 gets 6 blanks.
        Say(std::string(label) + std::string(width - Characters(label), ' ') + value);
    };

    line(words.labelLibrary, libraryPath);
    line(words.labelClassNames, EncodeUtf8(session.classNames()));
    line(words.labelExtension, EncodeUtf8(session.extensionName()));
    line(words.labelInterface,
         Fill(words.interfaceValue,
              {std::to_string(session.interfaceVersion()), std::to_string(session.attachType())}));
    int status = kExitSuccess;
    {
        CallArguments none(0);
        tVariant version;
        session.Call(u"GetVersion", none, version);
        // Success is read from the type of the returned variant here, not from a Boolean: anything
        // but a wide string counts as a failure.
        if (version.vt == VTYPE_PWSTR) {
            line(words.labelVersion, EncodeUtf8(session.TakeString(version)));
        } else {
            status = ReportDriverFailure(session, words, request, "GetVersion");
        }
    }
    {
        CallArguments description(7);
        if (session.CallForSuccess(u"GetDescription", description)) {
            line(words.labelName, EncodeUtf8(session.TakeString(description[0])));
            line(words.labelDescription, EncodeUtf8(session.TakeString(description[1])));
            line(words.labelEquipment, EncodeUtf8(session.TakeString(description[2])));
            std::u16string rest;
            for (size_t i = 3; i < 7; ++i) {
                if (!rest.empty()) rest += u", ";
                rest += DescribeVariant(description[i]);
                session.TakeString(description[i]);
            }
            line(words.labelOtherValues, EncodeUtf8(rest));
        } else {
            // The driver may have filled some slots before it failed, so TakeString goes over all
            // seven on this path too, as it does after a success.
            for (size_t i = 0; i < 7; ++i) session.TakeString(description[i]);
            status = ReportDriverFailure(session, words, request, "GetDescription");
        }
    }

    const long count = session.MethodCount();
    line(words.labelMethods, std::to_string(count));
    for (long index = 0; index < count; ++index) {
        const long parameters = session.ParameterCount(index);
        // Indexes below 10 get an extra blank, so 7 and 12 end in the same column. MethodName is
        // asked twice for a method, with 0 and with 1, for the two names shown around the slash.
        Say("  " + std::string(index < 10 ? " " : "") + std::to_string(index) + "  " +
            EncodeUtf8(session.MethodName(index, 0)) + " / " +
            EncodeUtf8(session.MethodName(index, 1)) + " (" +
            (parameters == 1 ? std::string(words.oneParameter)
                             : Fill(words.parameters, {std::to_string(parameters)})) +
            ")");
    }
    return status;
}

int ShowParameters(AddInSession& session, const Words& words, const HostRequest& request) {
    CallArguments arguments(1);
    if (!session.CallForSuccess(u"GetParameters", arguments)) {
        return ReportDriverFailure(session, words, request, "GetParameters");
    }
    Say(EncodeUtf8(session.TakeString(arguments[0])));
    return kExitSuccess;
}

// False when the driver refused a value; the failure has then been reported.
bool ApplySettings(AddInSession& session, const Words& words, const HostRequest& request) {
    // Stops at the first refusal. Settings before it have already been handed over, so the order
    // fixed by ParseCommandLine decides which ones the driver has seen.
    for (const SettingArgument& setting : request.settings) {
        CallArguments arguments(2);
        arguments.SetString(0, setting.name);
        if (setting.isBoolean) {
            arguments.SetBool(1, setting.value == "true");
        } else {
            size_t badOffset = 0;
            const auto value = DecodeUtf8(setting.value, badOffset);
            // Text that cannot be decoded does not reach the driver: HostFailure ends the run with
            // kExitSetupFailure, while a value the driver refuses gives kExitDriverFailure.
            if (!value) throw HostFailure{Fill(words.valueNotUtf8, {EncodeUtf8(setting.name)})};
            arguments.SetString(1, *value);
        }
        if (!session.CallForSuccess(u"SetParameter", arguments)) {
            // The report names the whole assignment, for example SetParameter BaudRate=9600. Its
            // returned status is dropped because the callers turn false into kExitDriverFailure
            // themselves.
            ReportDriverFailure(session, words, request,
                                "SetParameter " + EncodeUtf8(setting.name) + "=" + setting.value,
                                SettingHint(setting.name, words));
            return false;
        }
    }
    return true;
}

int TestPrinter(AddInSession& session, const Words& words, const HostRequest& request) {
    if (!ApplySettings(session, words, request)) return kExitDriverFailure;
    CallArguments arguments(2);
    const bool passed = session.CallForSuccess(u"DeviceTest", arguments);
    // Both outputs are taken before the outcome is looked at, so they are taken on failure as
    // well; only a passed test prints them.
    const std::u16string report = session.TakeString(arguments[0]);
    const std::u16string extra = session.TakeString(arguments[1]);
    if (!passed) return ReportDriverFailure(session, words, request, "DeviceTest");
    Say(EncodeUtf8(report));
    if (!extra.empty()) Say(EncodeUtf8(extra));
    return kExitSuccess;
}

// The whole document, checked before any library is loaded or printer opened: only a regular
// file the driver could accept, in UTF-8 or in UTF-16 with its byte-order mark.
std::u16string ReadDocument(const Words& words, const std::string& path) {
    std::string bytes;
    SystemRefusal refusal;
    switch (ReadRegularFile(path, kMaxDocumentBytes, bytes, refusal)) {
        case FileRead::kDone:
            break;
        case FileRead::kCannotRead:
            throw HostFailure{Fill(words.cannotReadDocument, {path, SystemReason(refusal, words)})};
        case FileRead::kNotRegularFile:
            throw HostFailure{Fill(words.documentNotRegular, {path})};
        case FileRead::kTooLarge:
            throw HostFailure{
                Fill(words.documentTooLarge, {path, std::to_string(kMaxDocumentCodeUnits)})};
    }
    size_t badOffset = 0;
    auto text = DecodeDocument(bytes, badOffset);
    // A zero byte is UTF-8 too, but no XML document holds one.
    if (LooksLikeUtf16(bytes)) throw HostFailure{Fill(words.documentSavedAsUtf16, {path})};
    if (!text) {
        // Where the text stops being UTF-8, the column counted in the characters before it.
        size_t line = 1;
        size_t column = 1;
        for (size_t at = 0; at < badOffset; ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == '\n') {
                ++line;
                column = 1;
            } else if ((byte & 0xC0) != 0x80) {
                ++column;
            }
        }
        constexpr std::string_view kHex = "0123456789ABCDEF";
        // The min keeps the index inside the buffer if badOffset equals its size. The byte is
        // shown as two hex digits, high half first: 0xE9 gives E and 9.
        const auto bad = static_cast<unsigned char>(bytes[std::min(badOffset, bytes.size() - 1)]);
        throw HostFailure{
            Fill(words.documentInCodePage, {path, std::to_string(line), std::to_string(column),
                                            std::string{kHex[bad >> 4], kHex[bad & 15]}})};
    }
    // The byte limit leaves room for three bytes per code unit, so an ASCII file can pass it and
    // still be too long, since each of its bytes decodes to a whole unit. This test applies the
    // limit itself.
    if (text->size() > kMaxDocumentCodeUnits) {
        throw HostFailure{
            Fill(words.documentTooLarge, {path, std::to_string(kMaxDocumentCodeUnits)})};
    }
    return std::move(*text);
}

// Reports nothing itself, so the path after an exception can close quietly while the normal path
// reports a refusal.
bool CloseDevice(AddInSession& session, const std::u16string& deviceId) {
    CallArguments arguments(1);
    arguments.SetString(0, deviceId);
    return session.CallForSuccess(u"Close", arguments);
}

// Settings are applied before Open. The device id that Open returns is the first argument of both
// PrintTextDocument and Close.
int PrintDocument(AddInSession& session, const Words& words, const HostRequest& request,
                  const std::u16string& document) {
    if (!ApplySettings(session, words, request)) return kExitDriverFailure;

    CallArguments openArguments(1);
    if (!session.CallForSuccess(u"Open", openArguments)) {
        return ReportDriverFailure(session, words, request, "Open");
    }
    const std::u16string deviceId = session.TakeString(openArguments[0]);
    Say(Fill(words.connected, {EncodeUtf8(deviceId)}));

    int status = kExitSuccess;
    // Whatever happens while printing, the printer is closed again before the program ends.
    try {
        CallArguments printArguments(2);
        printArguments.SetString(0, deviceId);
        printArguments.SetString(1, document);
        if (session.CallForSuccess(u"PrintTextDocument", printArguments)) {
            Say(Fill(words.printed, {request.documentPath}));
        } else {
            // A refused print is reported here without returning, so control still reaches
            // CloseDevice below. A failed close then leaves the status at the same value.
            status = ReportDriverFailure(session, words, request, "PrintTextDocument");
        }
    } catch (...) {
        try {
            CloseDevice(session, deviceId);
        } catch (...) {
            // The first failure is the one worth showing; Done closes the printer regardless.
        }
        // The inner handler has ended by now, so this rethrows the exception from printing, not
        // one from closing.
        throw;
    }

    if (CloseDevice(session, deviceId)) {
        Say(Fill(words.closed, {EncodeUtf8(deviceId)}));
    } else {
        status = ReportDriverFailure(session, words, request, "Close");
    }
    return status;
}

int Run(const HostRequest& request, const Words& words) {
    switch (request.command) {
        case HostCommand::kHelp:
            WriteOutput(words.usage);
            return kExitSuccess;
        case HostCommand::kVersion:
            Say(std::string(kProgram) + " " + std::string(kVersionText));
            return kExitSuccess;
        case HostCommand::kScan:
            return ScanForPrinters(request, words);
        case HostCommand::kStatus:
            return ShowPrinterStatus(request, words);
        default:
            break;
    }
    // A document that cannot be used stops the run before anything is loaded or opened.
    std::u16string document;
    if (request.command == HostCommand::kPrint) {
        document = ReadDocument(words, request.documentPath);
        // The driver's own compiler, linked into the tool, says whether the driver would take it;
        // the tool adds where the fault is.
        if (const auto fault = FindDocumentFault(document, words)) {
            Complain(
                Fill(words.documentRefused, {request.documentPath, EncodeUtf8(fault->message)}));
            ComplainHint(fault->place, words);
            return kExitDriverFailure;
        }
    }
    // A traced test or print returns before the add-in library is looked up; the document has
    // passed the same checks as for an untraced print.
    if (request.trace && request.command == HostCommand::kTest) {
        return TraceDeviceTest(request, words);
    }
    if (request.trace && request.command == HostCommand::kPrint) {
        return TracePrint(request, words, document);
    }

    const std::string libraryPath = LibraryPath(request);
    AddInSession session(libraryPath, request.languageCode, words);
    switch (request.command) {
        case HostCommand::kInfo:
            return ShowInfo(session, words, request, libraryPath);
        case HostCommand::kParameters:
            return ShowParameters(session, words, request);
        case HostCommand::kTest:
            return TestPrinter(session, words, request);
        case HostCommand::kPrint:
            return PrintDocument(session, words, request, document);
        default:
            // The first switch has already returned for the commands not listed here.
            return kExitUsage;
    }
}

}  // namespace

void Say(std::string_view line) { WriteOutput(std::string(line) + "\n"); }

void Complain(std::string_view line) {
    WriteError(std::string(kProgram) + ": " + std::string(line) + "\n");
}

void ComplainHint(std::string_view hint, const Words& words) {
    if (!hint.empty()) Complain(Fill(words.hint, {hint}));
}

// The language is settled first because the interruption text and the complaints about the command
// line are both written in it. The interruption text is built in full here, before a command
// starts.
int RunHost(const std::vector<std::string>& arguments) {
    const Words& words = WordsFor(LanguageAsked(arguments));
    ExitOnInterruption(std::string(kProgram) + ": " + std::string(words.interrupted) + "\n",
                       kExitInterrupted);
    // The journal's commands have a command line of their own.
    if (IsJournalCommand(arguments)) {
        return RunJournalCommand(arguments, words, platform::SystemJournalFiles());
    }
    HostRequest request;
    try {
        request = ParseCommandLine(arguments);
    } catch (const CommandLineError& error) {
        Complain(Explain(error, words));
        WriteError(std::string(words.tryHelp) + "\n");
        return kExitUsage;
    }
    // Refusals by the driver come back as a status from Run; an exception means the run itself
    // could not go on and gives kExitSetupFailure. HostFailure carries a finished message, while
    // other exceptions are wrapped in internalFailure.
    try {
        return Run(request, words);
    } catch (const HostFailure& failure) {
        Complain(failure.message);
        return kExitSetupFailure;
    } catch (const std::exception& error) {
        Complain(Fill(words.internalFailure, {error.what()}));
        return kExitSetupFailure;
    }
}

}  // namespace quorin::hostcli

#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorin::hostcli {

// Everything quorin-host says in its own words, one instance per language. A "{}" in a text
// stands for a value, filled in order by Fill. The driver's own messages are shown as the driver
// gives them and never pass through here.
struct Words {
    std::string_view usage;
    std::string_view tryHelp;

    // The command line.
    std::string_view noCommand;
    std::string_view unknownCommand;
    std::string_view unknownOption;
    std::string_view needsValue;
    std::string_view givenTwice;
    std::string_view takesNoValue;
    std::string_view needsPath;
    std::string_view needsLanguageCode;
    std::string_view unknownLanguage;
    std::string_view helpTakesNothing;
    std::string_view notForCommand;
    std::string_view needsDocument;
    std::string_view oneDocumentOnly;
    std::string_view unexpectedArgument;
    std::string_view badSpeed;
    std::string_view emptyList;

    // Loading and calling the add-in.
    std::string_view cannotLoadLibrary;
    std::string_view notTheAddIn;
    std::string_view noComponentClass;
    std::string_view componentNotCreated;
    std::string_view memoryManagerRefused;
    std::string_view initRefused;
    std::string_view noExtensionName;
    std::string_view languageNotUtf8;
    std::string_view noSuchMethod;
    std::string_view callRefused;
    std::string_view notBoolean;
    std::string_view notErrorCode;
    std::string_view methodFailed;
    std::string_view valueNotUtf8;
    std::string_view internalFailure;
    std::string_view interrupted;

    // The document file.
    std::string_view cannotReadDocument;
    std::string_view documentNotRegular;
    std::string_view documentTooLarge;

    // info and print.
    std::string_view labelLibrary;
    std::string_view labelClassNames;
    std::string_view labelExtension;
    std::string_view labelInterface;
    std::string_view labelVersion;
    std::string_view labelName;
    std::string_view labelDescription;
    std::string_view labelEquipment;
    std::string_view labelOtherValues;
    std::string_view labelMethods;
    std::string_view interfaceValue;
    std::string_view oneParameter;
    std::string_view parameters;
    std::string_view connected;
    std::string_view printed;
    std::string_view closed;

    // test, status, scan and the trace.
    std::string_view deviceReport;
    std::string_view statusBytes;
    std::string_view statusReady;
    std::string_view statusBlocked;
    std::string_view fiscalReceiptOpen;
    std::string_view serviceReceiptOpen;
    std::string_view cannotPrint;
    std::string_view otherBits;
    std::string_view noOtherBits;
    std::string_view scanStart;
    std::string_view scanNoPorts;
    std::string_view scanFound;
    std::string_view scanFoundButFailed;
    std::string_view scanSilent;
    std::string_view scanAbsent;
    std::string_view scanBusy;
    std::string_view scanBusyHeldBy;
    std::string_view scanUnusable;
    std::string_view scanSummary;
    // Who holds a busy port.
    std::string_view portHeldBy;
    std::string_view holder;
    std::string_view traceSent;
    std::string_view traceResent;
    std::string_view traceReceived;
    std::string_view traceNak;
    std::string_view traceSyn;
    std::string_view traceOutsideFrame;
    std::string_view traceBrokenFrame;
    std::string_view traceBadLength;
    std::string_view traceBadFraming;
    std::string_view traceBadChecksum;
    std::string_view traceIncompleteFrame;
    std::string_view traceOtherExchange;
    std::string_view traceWriteFailed;
    std::string_view traceNoData;
    std::string_view traceFields;
    std::string_view traceResult;
    std::string_view traceStatus;

    // Names of the printer commands in the trace, by code.
    std::string_view commandStatus;
    std::string_view commandReadParameter;
    std::string_view commandModelName;
    std::string_view commandErrorText;
    std::string_view commandTextLine;
    std::string_view commandBarcode;
    std::string_view commandFeed;
    std::string_view commandCut;
    std::string_view commandUnknown;

    // The plain words shown beside a driver message.
    std::string_view hint;
    std::string_view hintSilentPrinter;
    std::string_view hintSilentPrinterInTest;
    std::string_view hintSystemCode;
    std::string_view hintComPort;
    std::string_view hintNumberSetting;
    std::string_view hintNumberSettingOrEmpty;
    std::string_view hintBooleanSetting;
    // What a system's code means, by kind.
    std::string_view codeNoSuchDevice;
    std::string_view codeBusy;
    std::string_view codeAccessDenied;
    std::string_view codePermissionDenied;
    std::string_view codeInputOutput;
    std::string_view codeDeviceFailed;
    std::string_view codeRefused;
    std::string_view codeReset;
    std::string_view codeTimedOut;
    std::string_view codeUnreachable;
    // Why a file could not be used.
    std::string_view fileMissing;
    std::string_view fileDenied;

    // Where a document's fault is.
    std::string_view documentRefused;
    std::string_view faultBeforeElements;
    std::string_view faultAfterElement;
    std::string_view faultAtElement;
    std::string_view faultInElement;
    std::string_view faultUnmappedCharacter;
    std::string_view faultControlCharacter;
    std::string_view faultBarcodeValue;
    std::string_view documentSavedAsUtf16;
    std::string_view documentInCodePage;
};

extern const Words kEnglishWords;
extern const Words kRussianWords;

// Russian unless the code names another language, as the driver decides for its own texts.
const Words& WordsFor(std::string_view languageCode);

// The languages the tool has words for, as a code names them: "en" or "ru", in either case, alone
// or before a region ("ru_RU", "en-US").
inline constexpr std::string_view kSpokenLanguages = "en, ru";
bool SpeaksLanguage(std::string_view languageCode);

// `text` with each "{}" replaced by the next value.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace quorin::hostcli

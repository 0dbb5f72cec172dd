/*
 * Holds the tool's English wording as one constant Words value, from the help text to the names of
 * printer commands and the explanations of system codes. Code elsewhere picks a phrase by its
 * field, as the system code tables do with pointers to members, and so stays independent of the
 * language. The {} marks stand for values put in when a message is shown. Messages that quote the
 * driver say that the quoted part is Russian, because its texts are not translated here.
 */
#include "host_words.h"

namespace quorin::hostcli {

// Designated initialisers must follow the order in which Words declares its fields, and a field
// left out is quietly set to its default. Keep the number and order of {} marks: cannotLoadLibrary
// names the library first and the reason second. The code and file phrases have no mark or full
// stop, since SystemReason appends text such as " (Linux 2)". The usage text is a raw string, so
// its spaces and line breaks are shown as typed, and a closing parenthesis directly before a
// double quote would end it. Defaults and limits in it are plain text and do not follow changes
// elsewhere.
const Words kEnglishWords = {
    .usage = R"(Usage: quorin-host [--library PATH] [--language CODE] COMMAND [OPTIONS]

Loads the Quorin receipt-printer add-in the way the business platform does and calls it, to
check a shop's printer and driver without the platform; finds the printer, reads its status and
shows what goes over the wire.

Commands:
  info                 version, description and methods of the driver
  parameters           the settings description the driver hands to the platform
  test [SETTINGS] [--trace]
                       connect to the printer once and show the driver's test report
  print [SETTINGS] [--trace] FILE.xml
                       check the document (XML in UTF-8, or UTF-16 with its byte-order mark)
                       as the driver would, then connect, print it and disconnect
  status [--port COMn] [--baud N] [--trace]
                       the printer's status bytes in plain words; exit status 0 only when it
                       is ready to print
  scan [--ports LIST] [--speeds LIST]
                       look for printers on every serial port at every line speed
  journal on|off|status|show|pack
                       the driver's own journal on this computer (quorin-host journal help)

Settings (test, print; status takes --port and --baud):
  --port COMn          serial port of the printer (the driver's default is COM7);
                       the Linux build opens COMn as /dev/ttyS(n-1); a printer behind a
                       serial server: rfc2217://ADDRESS:PORT or socket://ADDRESS:PORT
  --baud N             line speed in bits per second (default 115200)
  --line-length N      print width in characters; 0 uses the printer's own width (default 0)
  --feed N             lines fed after the document (default 7)
  --cut                cut the paper after the document (needs a feed of at least 7)

Other options:
  --trace              show every frame both ways, decoded; the command then runs on the
                       driver's printer link directly instead of through the add-in
  --ports LIST         ports to scan, separated by commas (Linux also takes device paths);
                       default: every serial port the system has
  --speeds LIST        line speeds to try, separated by commas; tried fastest first
                       (default 115200,57600,38400,19200,9600,4800,2400,1200)
  --library PATH       the add-in library to load (default: the one beside this program, the
                       newest of the package's versioned names)
  --language CODE      language of this program, ru or en (also ru_RU, en-US); Russian by
                       default. The driver's messages are always Russian; English lines mark
                       them so.
  --help               this text
  --version            the version of this program

Exit status: 0 done; 1 the driver or the printer reported a failure (its message is shown);
2 the command line is wrong; 3 the library or the document file could not be used; 4 the
printer is not ready to print (status) or no printer was found (scan); 130 interrupted.

Examples:
  quorin-host scan
  quorin-host status --port COM3 --baud 9600
  quorin-host test --port COM3 --baud 9600 --trace
  quorin-host print --port COM3 --cut receipt.xml
)",
    .tryHelp = "Run 'quorin-host --help' for the commands and options.",

    .noCommand = "no command given",
    .unknownCommand = "unknown command '{}'",
    .unknownOption = "unknown option '{}'",
    .needsValue = "{} needs a value",
    .givenTwice = "{} given twice",
    .takesNoValue = "{} takes no value",
    .needsPath = "{} needs a path",
    .needsLanguageCode = "{} needs a code",
    .unknownLanguage = "unknown language '{}'; quorin-host speaks {}",
    .helpTakesNothing = "help takes no further arguments",
    .notForCommand = "{} does not apply to the {} command",
    .needsDocument = "print needs the document file",
    .oneDocumentOnly = "print takes one document file",
    .unexpectedArgument = "unexpected argument '{}'",
    .badSpeed = "not a line speed from 1200 to 115200: '{}'",
    .emptyList = "{} needs at least one item",

    .cannotLoadLibrary = "cannot load the add-in library {}: {}",
    .notTheAddIn = "{} is not the add-in: it does not export {}",
    .noComponentClass = "the add-in names no component class",
    .componentNotCreated = "the add-in did not create its component {}",
    .memoryManagerRefused = "the component refused the host's memory manager",
    .initRefused = "the component refused Init",
    .noExtensionName = "the component did not register its extension name",
    .languageNotUtf8 = "the language code is not UTF-8",
    .noSuchMethod = "the add-in has no method {}",
    .callRefused = "the add-in refused the call of {} with {} arguments",
    .notBoolean = "{} returned {} instead of a boolean",
    .notErrorCode = "GetLastError returned {} instead of the error code",
    .methodFailed = "{} failed (code {}), in the driver's Russian: {}",
    .valueNotUtf8 = "the value of {} is not UTF-8",
    .internalFailure = "internal failure: {}",
    .interrupted = "interrupted; a receipt that was printing may be cut off",

    .cannotReadDocument = "cannot read the document {}: {}",
    .documentNotRegular = "the document {} is not a regular file",
    .documentTooLarge = "the document {} is larger than the driver accepts ({} characters at most)",

    .labelLibrary = "Library:",
    .labelClassNames = "Class names:",
    .labelExtension = "Extension name:",
    .labelInterface = "Interface:",
    .labelVersion = "Version:",
    .labelName = "Name:",
    .labelDescription = "Description:",
    .labelEquipment = "Equipment type:",
    .labelOtherValues = "Other values:",
    .labelMethods = "Methods:",
    .interfaceValue = "{}, attach type {}",
    .oneParameter = "1 parameter",
    .parameters = "{} parameters",
    .connected = "Connected: {}",
    .printed = "Printed:   {}",
    .closed = "Closed:    {}",

    .deviceReport = "{}: {}, {} chars/line",
    .statusBytes = "Status bytes: {}",
    .statusReady = "Ready to print.",
    .statusBlocked = "Not ready to print; the driver would refuse, in its Russian: {}",
    .fiscalReceiptOpen = "a fiscal receipt is open (byte 2, bit 3): close it on the till",
    .serviceReceiptOpen = "a service receipt is open (byte 2, bit 5): close it on the till",
    .cannotPrint =
        "the printer cannot print (byte {}, bit {}): check the paper, the cover and the print "
        "mechanism",
    .otherBits = "Bits the driver does not check: {}",
    .noOtherBits = "No other bits are set.",
    .scanStart = "Scanning {} port(s) at {} baud",
    .scanNoPorts = "The system lists no serial ports.",
    .scanFound = "{}: printer at {} baud: {}, {} chars/line",
    .scanFoundButFailed = "{}: something answers at {} baud, but in the driver's Russian: {}",
    .scanSilent = "{}: no printer answers at any speed",
    .scanAbsent = "{}: no such port",
    .scanBusy = "{}: busy, used by another program (in the driver's Russian: {})",
    .scanBusyHeldBy = "{}: busy: {} (in the driver's Russian: {})",
    .scanUnusable = "{}: cannot be used (in the driver's Russian: {})",
    .scanSummary = "Printers found: {} ({} s)",
    .portHeldBy = "{}: busy: {}",
    .holder = "{} (pid {})",
    .traceSent = "host -> printer",
    .traceResent = "host -> printer, re-send",
    .traceReceived = "printer -> host",
    .traceNak = "NAK: the printer rejected the frame; the host sends it again",
    .traceSyn = "SYN: the printer is busy; the host waits longer",
    .traceOutsideFrame = "{} byte(s) outside a frame (noise, or a wrong line speed)",
    .traceBrokenFrame = "broken frame ({}): the host sends the request again",
    .traceBadLength = "LEN is not a reply length",
    .traceBadFraming = "EOT, ENQ or ETX not where LEN puts them",
    .traceBadChecksum = "BCC does not match the bytes",
    .traceIncompleteFrame = "incomplete frame: the line went quiet after {} byte(s)",
    .traceOtherExchange = "reply to another exchange (SEQ {} CMD {}): dropped",
    .traceWriteFailed = "the frame was not written whole",
    .traceNoData = "no data",
    .traceFields = "fields: {}",
    .traceResult = "result code {}",
    .traceStatus = "status {}",

    .commandStatus = "status",
    .commandReadParameter = "read parameter",
    .commandModelName = "model name",
    .commandErrorText = "error text",
    .commandTextLine = "text line",
    .commandBarcode = "barcode",
    .commandFeed = "feed",
    .commandCut = "cut",
    .commandUnknown = "unknown command",

    .hint = "hint: {}",
    .hintSilentPrinter =
        "the printer does not answer on {} at {} baud: check power, cable, port and speed ({} is "
        "command {}, {})",
    .hintSilentPrinterInTest =
        "the printer does not answer on {} at {} baud: check power, cable, port and speed; the "
        "device test printed nothing ({} is command {}, {})",
    .hintSystemCode = "{}: {}",
    .hintComPort =
        "{} takes COMn with n from {} to {} (COM3), on Linux also a device path under /dev/ "
        "(/dev/ttyUSB0), or a serial server as rfc2217://ADDRESS:PORT or socket://ADDRESS:PORT "
        "with a numeric address (192.168.1.50, [fd00::5]); host names are not taken",
    .hintNumberSetting = "{} takes a whole number from {} to {}",
    .hintNumberSettingOrEmpty = "{} takes a whole number from {} to {}, or an empty value for 0",
    .hintBooleanSetting = "{} takes true or 1, false or 0",
    .codeNoSuchDevice = "no such port or device (unplugged, or another name)",
    .codeBusy = "busy: another program holds the port, or this driver has it open already",
    .codeAccessDenied =
        "access denied: for a COM port, another program holds it or this driver has it open "
        "already",
    .codePermissionDenied = "permission denied: the user may not open the device (dialout group)",
    .codeInputOutput = "input/output error: the adapter failed or was unplugged",
    .codeDeviceFailed = "the device does not work: the adapter or its driver failed",
    .codeRefused = "connection refused: nothing listens at that address and port",
    .codeReset = "connection reset: the other side ended the connection",
    .codeTimedOut = "timed out: no answer in time",
    .codeUnreachable = "unreachable: no route to that address",
    .fileMissing = "no such file",
    .fileDenied = "permission denied",
    .documentRefused = "{}: the driver would refuse this document, in its Russian: {}",
    .faultBeforeElements = "the fault comes before the document's first element",
    .faultAfterElement = "the fault comes after the element at line {}, column {}",
    .faultAtElement = "line {}, column {}: element number {}",
    .faultInElement = "line {}, column {}: {} number {}",
    .faultUnmappedCharacter =
        "line {}, column {}: {} number {}: the character \"{}\" ({}) is not in the printer's code "
        "page 1251",
    .faultControlCharacter =
        "line {}, column {}: {} number {}: the control character {} cannot be printed",
    .faultBarcodeValue = "{}: its value is \"{}\"",
    .documentSavedAsUtf16 =
        "the document {} is saved as UTF-16 without a byte-order mark; save it as UTF-8",
    .documentInCodePage =
        "the document {} is not UTF-8 text (line {}, column {}, byte 0x{}): it may be saved in a "
        "Windows code page (ANSI); save it as UTF-8",
};

}  // namespace quorin::hostcli

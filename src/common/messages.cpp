/*
 * Builds the texts shown to the user by putting values into the templates of the header. The
 * message functions pass their parts to Fill, with numbers turned into decimal text first and most
 * host-supplied values shortened by QuotedValue. SystemFailureMessage chooses among the port and
 * server messages by the refused operation, and DriverError's constructor uses it to word a
 * SystemFailure. Nothing here changes shared state, and each built message is a new string that
 * its caller owns.
 */
#include "common/messages.h"

#include <initializer_list>
#include <iterator>

#include "common/decimal_text.h"
#include "common/unicode_text.h"

namespace quorin::messages {

namespace {

// Slots carry no number, so only their order in the template decides which part lands where.
constexpr std::u16string_view kSlot = u"{}";

// The template with each "{}" replaced by the next of `parts`; every template names as many
// slots as its function passes parts.
std::u16string Fill(std::u16string_view pattern, std::initializer_list<std::u16string_view> parts) {
    // Inserted parts go to the output and are not searched again, so a host value that itself
    // contains "{}" appears unchanged. For example, COM7, Windows and 2 turn "{} ({} {})" into
    // "COM7 (Windows 2)".
    std::u16string text;
    auto part = parts.begin();
    for (;;) {
        const size_t slot = pattern.find(kSlot);
        // Whichever runs out first ends the loop: a slot without a part stays in the text as "{}",
        // and a part without a slot is dropped.
        if (slot == std::u16string_view::npos || part == parts.end()) break;
        text.append(pattern.substr(0, slot));
        text.append(*part++);
        // Drops the copied text together with its slot. In "Ошибка чтения XML ({})" the slot is at
        // index 19, so 21 units go and ")" is left for the final append.
        pattern.remove_prefix(slot + kSlot.size());
    }
    text.append(pattern);
    return text;
}

// Fits only templates whose slots stand in the order port, system name, code. A server endpoint
// takes the port's place in the connection messages.
std::u16string FillSystemCode(std::u16string_view pattern, std::u16string_view port,
                              uint32_t systemCode) {
    // The formatted number is a temporary that Fill sees through a view. It lives until the end of
    // this full expression, so the list must not be stored and used later.
    return Fill(pattern, {port, kSystemName, FormatUnsignedDecimal(systemCode)});
}

// Kept by hand: a message or template added to the header reaches Catalogue() only when it is
// listed here too.
constexpr std::u16string_view kCatalogue[] = {
    kHostMemoryFailure,
    kStringExpected,
    kWholeNumberExpected,
    kInternalError,
    kUnknownMethod,
    kCutPaperNotBoolean,
    kComPortFormat,
    kCutNeedsFeed,
    kNoAdditionalActions,
    kNotConnected,
    kCashDrawerUnsupported,
    kInvalidNumberTemplate,
    kNumberOutOfRangeTemplate,
    kPortOpenFailedTemplate,
    kPortConfigureFailedTemplate,
    kPortReadFailedTemplate,
    kConnectFailedTemplate,
    kConnectionBrokenTemplate,
    kConnectionClosedTemplate,
    kComPortControlRefusedTemplate,
    kLineSettingsRefusedTemplate,
    kServerSilentTemplate,
    kTelnetOnRawSocketTemplate,
    kServerNotReadingTemplate,
    kFrameTooLarge,
    kFrameNotSent,
    kNotAcknowledgedTemplate,
    kPrinterRefusedTemplate,
    kPrinterRefusedWithTextTemplate,
    kReplyFieldsMalformed,
    kReplyWithoutResult,
    kReplyNumberMalformed,
    kPrintColumnsMissing,
    kPrintColumnsInvalid,
    kModelNameMissing,
    kFiscalReceiptOpen,
    kServiceReceiptOpen,
    kPrintingUnavailable,
    kDocumentTooLarge,
    kDocumentEncodingInvalid,
    kXmlReadFailedTemplate,
    kPositionsMissing,
    kTextOutsideAttribute,
    kUnknownElementTemplate,
    kMissingAttributeTemplate,
    kControlCharacter,
    kUnmappedCharacters,
    kBarcodeBase64Invalid,
    kBarcodeUnsupportedTemplate,
    kBarcodeDataInvalidTemplate,
};

}  // namespace

// Quoting the 65 characters kept here gives the same text as quoting the whole value, since the
// 65th is enough to make QuotedValue add its mark.
std::u16string_view QuotablePart(std::u16string_view value) {
    return LeadingCharacters(value, kQuotedCharacters + 1);
}

std::u16string QuotedValue(std::u16string_view value) {
    const std::u16string_view quoted = LeadingCharacters(value, kQuotedCharacters);
    std::u16string text(quoted);
    // Both sizes are in UTF-16 units, so pairs compare correctly: 64 surrogate pairs are 128 units
    // on both sides and get no mark, while a 65th character of any kind brings it.
    if (quoted.size() < value.size()) text.append(kQuoteCut);
    return text;
}

std::u16string InvalidNumber(std::u16string_view text) {
    return Fill(kInvalidNumberTemplate, {QuotedValue(text)});
}

std::u16string NumberOutOfRange(std::u16string_view text) {
    return Fill(kNumberOutOfRangeTemplate, {QuotedValue(text)});
}

std::u16string PortOpenFailed(std::u16string_view port, uint32_t systemCode) {
    return FillSystemCode(kPortOpenFailedTemplate, port, systemCode);
}

std::u16string PortConfigureFailed(std::u16string_view port, uint32_t systemCode) {
    return FillSystemCode(kPortConfigureFailedTemplate, port, systemCode);
}

std::u16string PortReadFailed(uint32_t systemCode) {
    return Fill(kPortReadFailedTemplate, {kSystemName, FormatUnsignedDecimal(systemCode)});
}

std::u16string ConnectFailed(std::u16string_view endpoint, uint32_t systemCode) {
    return FillSystemCode(kConnectFailedTemplate, endpoint, systemCode);
}

std::u16string ConnectionBroken(std::u16string_view endpoint, uint32_t systemCode) {
    return FillSystemCode(kConnectionBrokenTemplate, endpoint, systemCode);
}

std::u16string ConnectionClosed(std::u16string_view endpoint) {
    return Fill(kConnectionClosedTemplate, {endpoint});
}

std::u16string ComPortControlRefused(std::u16string_view endpoint) {
    return Fill(kComPortControlRefusedTemplate, {endpoint});
}

std::u16string LineSettingsRefused(std::u16string_view endpoint) {
    return Fill(kLineSettingsRefusedTemplate, {endpoint});
}

std::u16string ServerSilent(std::u16string_view endpoint) {
    return Fill(kServerSilentTemplate, {endpoint});
}

std::u16string TelnetOnRawSocket(std::u16string_view endpoint) {
    return Fill(kTelnetOnRawSocketTemplate, {endpoint, endpoint});
}

std::u16string ServerNotReading(std::u16string_view endpoint) {
    return Fill(kServerNotReadingTemplate, {endpoint});
}

// The switch has no default, which lets a compiler warn when a new SystemOperation is not handled.
std::u16string SystemFailureMessage(const SystemFailure& failure) {
    switch (failure.operation) {
        case SystemOperation::OpenPort:
            return PortOpenFailed(failure.port, failure.code);
        case SystemOperation::SetUpPort:
            return PortConfigureFailed(failure.port, failure.code);
        case SystemOperation::WritePort:
            // The cashier is told what did not happen; the system's code stays with the failure.
            return std::u16string(kFrameNotSent);
        case SystemOperation::ConnectServer:
            return ConnectFailed(failure.port, failure.code);
        case SystemOperation::ReceiveFromServer:
        case SystemOperation::SendToServer:
            return ConnectionBroken(failure.port, failure.code);
        // A local read carries no port name, so its message quotes only the system and the code.
        // The return after the switch also gives a result for a value outside the enumeration.
        case SystemOperation::ReadPort:
            break;
    }
    return PortReadFailed(failure.code);
}

std::u16string NotAcknowledged(std::u16string_view command) {
    return Fill(kNotAcknowledgedTemplate, {command});
}

// Only an absent printerText selects the short template. An empty one still takes the longer,
// which then ends after the dash. The printer's words are inserted at full length.
std::u16string PrinterRefused(int32_t resultCode,
                              const std::optional<std::u16string>& printerText) {
    const std::u16string code = FormatDecimal(resultCode);
    if (!printerText) return Fill(kPrinterRefusedTemplate, {code});
    return Fill(kPrinterRefusedWithTextTemplate, {code, *printerText});
}

std::u16string XmlReadFailed(int32_t parserResult) {
    return Fill(kXmlReadFailedTemplate, {FormatDecimal(parserResult)});
}

std::u16string UnknownElement(std::u16string_view name) {
    return Fill(kUnknownElementTemplate, {QuotedValue(name)});
}

// The name is inserted uncut, unlike in UnknownElement, so the message grows with it.
std::u16string MissingAttribute(std::u16string_view name) {
    return Fill(kMissingAttributeTemplate, {name});
}

// CompileBarcode passes a name already reduced by QuotablePart, and the second shortening here
// still shows whether the original was longer.
std::u16string BarcodeUnsupported(std::u16string_view typeName) {
    return Fill(kBarcodeUnsupportedTemplate, {QuotedValue(typeName)});
}

// Shows the type as the document spelled it: "qr" matches the QR type regardless of case but is
// quoted as "qr".
std::u16string BarcodeDataInvalid(std::u16string_view typeName) {
    return Fill(kBarcodeDataInvalidTemplate, {QuotedValue(typeName)});
}

// The span refers to a constant array with static storage, so it stays valid for the whole run.
std::span<const std::u16string_view> Catalogue() { return kCatalogue; }

}  // namespace quorin::messages

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/system_failure.h"

// Every message the driver gives the host, in one place. A fixed message is a constant; a message
// with variable parts is a template whose "{}" marks are filled, in order, by the function beside
// it. docs/messages.md and docs/document-format.md list the same texts, and a test holds the two
// together.
namespace quorin::messages {

// A value the host gave is quoted by its first kQuotedCharacters characters, followed by
// kQuoteCut when it had more: a message stays short enough to show whatever the host sent.
inline constexpr size_t kQuotedCharacters = 64;
inline constexpr std::u16string_view kQuoteCut = u"…";
// How a message quotes `value`; reads no more of it than that.
std::u16string QuotedValue(std::u16string_view value);
// As much of `value` as its quotation needs: the characters quoted and one more, which tells
// that it is cut. What a caller keeps of a value only to quote it later.
std::u16string_view QuotablePart(std::u16string_view value);

// --- calls and settings ---
inline constexpr std::u16string_view kHostMemoryFailure = u"Ошибка выделения памяти 1С";
inline constexpr std::u16string_view kStringExpected = u"Ожидался строковый параметр";
inline constexpr std::u16string_view kWholeNumberExpected = u"Для параметра ожидается целое число";
inline constexpr std::u16string_view kInternalError = u"Внутренняя ошибка драйвера Quorin";
inline constexpr std::u16string_view kUnknownMethod = u"Неизвестный метод";
inline constexpr std::u16string_view kCutPaperNotBoolean =
    u"Параметр CutPaper должен иметь логическое значение";
inline constexpr std::u16string_view kComPortFormat = u"Укажите COM-порт в формате COM7";
inline constexpr std::u16string_view kCutNeedsFeed =
    u"Для отрезки установите протяжку не менее 7 строк";
inline constexpr std::u16string_view kNoAdditionalActions = u"Дополнительных действий нет";
inline constexpr std::u16string_view kNotConnected = u"Принтер Quorin не подключён";
inline constexpr std::u16string_view kCashDrawerUnsupported =
    u"Открытие денежного ящика через ЗОРМ не поддерживается";

// The number messages quote the text as QuotedValue does.
inline constexpr std::u16string_view kInvalidNumberTemplate = u"Некорректное число: {}";
std::u16string InvalidNumber(std::u16string_view text);
inline constexpr std::u16string_view kNumberOutOfRangeTemplate = u"Число вне диапазона: {}";
std::u16string NumberOutOfRange(std::u16string_view text);

// --- port and printer ---
// The port failures quote the port the system was asked about, the system's name and its code:
// "(Windows 2)", "(Linux 2)".
inline constexpr std::u16string_view kPortOpenFailedTemplate = u"Не удалось открыть {} ({} {})";
std::u16string PortOpenFailed(std::u16string_view port, uint32_t systemCode);
inline constexpr std::u16string_view kPortConfigureFailedTemplate =
    u"Не удалось настроить {} ({} {})";
std::u16string PortConfigureFailed(std::u16string_view port, uint32_t systemCode);
inline constexpr std::u16string_view kPortReadFailedTemplate = u"Ошибка чтения COM-порта ({} {})";
std::u16string PortReadFailed(uint32_t systemCode);
// A serial server on the network, named by ADDRESS:PORT.
inline constexpr std::u16string_view kConnectFailedTemplate =
    u"Не удалось подключиться к {} ({} {})";
std::u16string ConnectFailed(std::u16string_view endpoint, uint32_t systemCode);
inline constexpr std::u16string_view kConnectionBrokenTemplate = u"Связь с {} прервана ({} {})";
std::u16string ConnectionBroken(std::u16string_view endpoint, uint32_t systemCode);
inline constexpr std::u16string_view kConnectionClosedTemplate = u"Сервер {} закрыл соединение";
std::u16string ConnectionClosed(std::u16string_view endpoint);
inline constexpr std::u16string_view kComPortControlRefusedTemplate =
    u"Сервер {} не поддерживает управление COM-портом (RFC 2217)";
std::u16string ComPortControlRefused(std::u16string_view endpoint);
inline constexpr std::u16string_view kLineSettingsRefusedTemplate =
    u"Сервер {} не подтвердил настройки линии";
std::u16string LineSettingsRefused(std::u16string_view endpoint);
// An RFC 2217 server that sent nothing at all within the set-up's bound.
inline constexpr std::u16string_view kServerSilentTemplate = u"Сервер {} не отвечает";
std::u16string ServerSilent(std::u16string_view endpoint);
// A socket:// port whose server opened with Telnet negotiation; the endpoint twice.
inline constexpr std::u16string_view kTelnetOnRawSocketTemplate =
    u"Сервер {} отвечает по протоколу RFC 2217: укажите rfc2217://{}";
std::u16string TelnetOnRawSocket(std::u16string_view endpoint);
// A server that floods Telnet negotiation and takes none of the answers.
inline constexpr std::u16string_view kServerNotReadingTemplate = u"Сервер {} не принимает данные";
std::u16string ServerNotReading(std::u16string_view endpoint);
// The message of a refusal the platform reported.
std::u16string SystemFailureMessage(const SystemFailure& failure);

inline constexpr std::u16string_view kFrameTooLarge = u"Превышен размер кадра Quorin";
inline constexpr std::u16string_view kFrameNotSent = u"Не удалось передать полный кадр на ЗОРМ";
// The command as it goes on the wire, four characters.
inline constexpr std::u16string_view kNotAcknowledgedTemplate =
    u"ЗОРМ не подтвердил команду {}. Проверьте ленту перед повторной печатью";
std::u16string NotAcknowledged(std::u16string_view command);
inline constexpr std::u16string_view kPrinterRefusedTemplate = u"Ошибка ЗОРМ {}";
inline constexpr std::u16string_view kPrinterRefusedWithTextTemplate = u"Ошибка ЗОРМ {} — {}";
// The printer's result code and, when they could be read, its own words for it.
std::u16string PrinterRefused(int32_t resultCode, const std::optional<std::u16string>& printerText);
inline constexpr std::u16string_view kReplyFieldsMalformed =
    u"Некорректный формат полей ответа Quorin";
inline constexpr std::u16string_view kReplyWithoutResult = u"ЗОРМ вернул ответ без кода результата";
inline constexpr std::u16string_view kReplyNumberMalformed =
    u"ЗОРМ вернул некорректный числовой параметр";
inline constexpr std::u16string_view kPrintColumnsMissing = u"ЗОРМ не вернул PrintColumns";
inline constexpr std::u16string_view kPrintColumnsInvalid = u"Недопустимое значение PrintColumns";
inline constexpr std::u16string_view kModelNameMissing = u"ЗОРМ не вернул название модели";
inline constexpr std::u16string_view kFiscalReceiptOpen = u"На ЗОРМ открыт фискальный чек";
inline constexpr std::u16string_view kServiceReceiptOpen = u"На ЗОРМ открыт служебный чек";
inline constexpr std::u16string_view kPrintingUnavailable =
    u"Печать недоступна. Проверьте бумагу, крышку и механизм печати";

// --- documents ---
// A name taken from the document is quoted as QuotedValue does.
inline constexpr std::u16string_view kDocumentTooLarge = u"Слишком большой XML-документ";
inline constexpr std::u16string_view kDocumentEncodingInvalid = u"Некорректная кодировка XML";
inline constexpr std::u16string_view kXmlReadFailedTemplate = u"Ошибка чтения XML ({})";
// The parser's own negative result code.
std::u16string XmlReadFailed(int32_t parserResult);
inline constexpr std::u16string_view kPositionsMissing =
    u"В документе нужна секция Document/Positions";
inline constexpr std::u16string_view kTextOutsideAttribute =
    u"Текст документа должен находиться в атрибуте Text";
inline constexpr std::u16string_view kUnknownElementTemplate =
    u"Недопустимый элемент документа: {}";
std::u16string UnknownElement(std::u16string_view name);
inline constexpr std::u16string_view kMissingAttributeTemplate = u"В XML отсутствует атрибут {}";
std::u16string MissingAttribute(std::u16string_view name);
inline constexpr std::u16string_view kControlCharacter =
    u"Недопустимый управляющий символ в тексте";
inline constexpr std::u16string_view kUnmappedCharacters =
    u"В документе есть символы, которых нет в кодировке ЗОРМ";
inline constexpr std::u16string_view kBarcodeBase64Invalid = u"Некорректный ValueBase64 штрихкода";
inline constexpr std::u16string_view kBarcodeUnsupportedTemplate =
    u"ЗОРМ не поддерживает печать штрихкода {}";
std::u16string BarcodeUnsupported(std::u16string_view typeName);
inline constexpr std::u16string_view kBarcodeDataInvalidTemplate =
    u"Недопустимые данные штрихкода {}";
std::u16string BarcodeDataInvalid(std::u16string_view typeName);

// Every fixed message and every template above, for the test that holds the guide to them.
std::span<const std::u16string_view> Catalogue();

}  // namespace quorin::messages

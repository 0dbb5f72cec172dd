/*
 * Decides whether a failure's text is one the document compiler may raise, and turns driver
 * messages into UTF-8 for reports. A message is compared with whole fixed texts, then with the XML
 * read error, whose number is checked, and last with prefixes that leave the tail free. A new or
 * reworded compiler message has to be entered here too, or the document fuzzer stops on it.
 */
#include "fuzz_check.h"

#include <array>

#include "common/unicode_text.h"

namespace quorin::fuzzing {

namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "-12)" passes, while "-)" and "-0)" fail. The size test leaves at least one unit between the
// ends, so digits.front() has something to read.
bool IsNegativeDecimalInParentheses(std::u16string_view rest) {
    // What follows "Ошибка чтения XML (": a minus, digits without a leading zero, ")".
    if (rest.size() < 3 || rest.front() != u'-' || rest.back() != u')') return false;
    const std::u16string_view digits = rest.substr(1, rest.size() - 2);
    if (digits.front() == u'0') return false;
    for (char16_t unit : digits) {
        if (unit < u'0' || unit > u'9') return false;
    }
    return true;
}

}  // namespace

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8ForDisplay(text); }

bool IsDocumentMessage(std::u16string_view message) {
    // Keep the count equal to the number of texts: spare elements would be empty views, and an
    // empty message would then match.
    constexpr std::array<std::u16string_view, 12> kFixed = {
        u"Слишком большой XML-документ",
        u"Некорректная кодировка XML",
        u"В документе нужна секция Document/Positions",
        u"Текст документа должен находиться в атрибуте Text",
        u"Недопустимый управляющий символ в тексте",
        u"В документе есть символы, которых нет в кодировке ЗОРМ",
        u"Некорректный ValueBase64 штрихкода",
        u"Не удалось декодировать штрихкод",
        u"В XML отсутствует атрибут Text",
        u"В XML отсутствует атрибут BarcodeType",
        u"В XML отсутствует атрибут ValueBase64",
        u"В XML отсутствует атрибут Barcode",
    };
    for (std::u16string_view fixed : kFixed) {
        if (message == fixed) return true;
    }
    constexpr std::u16string_view kReadError = u"Ошибка чтения XML (";
    if (StartsWith(message, kReadError)) {
        return IsNegativeDecimalInParentheses(message.substr(kReadError.size()));
    }
    // The named element's local name may be empty: a name such as "r:" is read without
    // namespaces, and nothing follows its colon.
    return StartsWith(message, u"Недопустимый элемент документа: ") ||
           StartsWith(message, u"ЗОРМ не поддерживает печать штрихкода ") ||
           StartsWith(message, u"Недопустимые данные штрихкода ");
}

}  // namespace quorin::fuzzing

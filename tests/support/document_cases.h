#pragma once

// Documents whose outcome must be the same on every build, shared by the native tests and the
// Windows library's checks under Wine. Header only: the Windows test programs link nothing of the
// native test support.

#include <array>
#include <string_view>

namespace quorin::testing {

struct DocumentCase {
    const char* what;
    std::u16string_view document;
    std::u16string_view message;
};

struct PrintedDocument {
    const char* what;
    std::u16string_view document;
};

// A fault the walk meets first, and a malformation further on that the parser would report if it
// read ahead: the earlier fault is the one the host hears of.
inline constexpr std::array<DocumentCase, 8> kEarlierFaultThenMalformation = {{
    {"a misplaced element, then a mismatched end tag", u"<Document><Foo/><Positions></Document>",
     u"Недопустимый элемент документа: Foo"},
    {"text between elements, then a mismatched end tag", u"<Document>text<Positions></Document>",
     u"Текст документа должен находиться в атрибуте Text"},
    {"a line without its Text, then no end to the document",
     u"<Document><Positions><TextString/></Positions>", u"В XML отсутствует атрибут Text"},
    {"malformed base64, then a duplicated attribute",
     u"<Document><Positions><Barcode Type=\"QR\" ValueBase64=\"!!!!\"/>"
     u"<TextString Text=\"a\" Text=\"b\"/></Positions></Document>",
     u"Некорректный ValueBase64 штрихкода"},
    {"a letter the code page lacks, then a second root",
     u"<Document><Positions><TextString Text=\"Grüße\"/></Positions></Document><Document/>",
     u"В документе есть символы, которых нет в кодировке ЗОРМ"},
    {"a second Positions, then an undefined entity",
     u"<Document><Positions/><Positions/>&undefined;</Document>",
     u"Недопустимый элемент документа: Positions"},
    {"a CDATA section, then an end tag left open", u"<Document><![CDATA[x]]></Document",
     u"Текст документа должен находиться в атрибуте Text"},
    {"a wrong root, then a malformed comment", u"<Receipt/><!-- a -- b -->",
     u"Недопустимый элемент документа: Receipt"},
}};

// Whatever encoding the declaration names, the document is read from the host's Unicode text:
// each prints the Cyrillic and Kazakh line "Сәлем" as the same code page 1251 bytes.
inline constexpr std::array<PrintedDocument, 9> kEncodingDeclarations = {{
    {"windows-1251",
     u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><Document><Positions>"
     u"<TextString Text=\"Сәлем\"/></Positions></Document>"},
    {"UTF-16",
     u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Document><Positions>"
     u"<TextString Text=\"Сәлем\"/></Positions></Document>"},
    {"UTF-16BE",
     u"<?xml version=\"1.0\" encoding=\"UTF-16BE\"?><Document><Positions>"
     u"<TextString Text=\"Сәлем\"/></Positions></Document>"},
    {"UTF-8",
     u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Document>"
     u"<Positions><TextString Text=\"Сәлем\"/></Positions></Document>"},
    {"koi8-r",
     u"<?xml version=\"1.0\" encoding=\"koi8-r\"?><Document><Positions>"
     u"<TextString Text=\"Сәлем\"/></Positions></Document>"},
    {"ISO-8859-1",
     u"<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<Document><Positions>"
     u"<TextString Text=\"Сәлем\"/></Positions></Document>"},
    {"US-ASCII",
     u"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><Document><Positions>"
     u"<TextString Text=\"Сәлем\"/></Positions></Document>"},
    {"a name no code page has",
     u"<?xml version=\"1.0\" encoding=\"x-no-such-code\"?><Document>"
     u"<Positions><TextString Text=\"Сәлем\"/></Positions></Document>"},
    {"a byte-order mark and windows-1251",
     u"\uFEFF<?xml version=\"1.0\" encoding=\"windows-1251\"?><Document><Positions>"
     u"<TextString Text=\"Сәлем\"/></Positions></Document>"},
}};

// A payment link of 84 bytes, base64 wrapped at 76 columns with CR LF as encoders write it: the
// line break written as character references (it arrives as CR LF) and written literally (it
// arrives as a blank).
inline constexpr std::string_view kPaymentLink =
    "https://check.example.kz/receipt?i=000487&f=8710000101&s=1795.00&t=20261216T1412&n=2";
inline constexpr std::array<PrintedDocument, 2> kWrappedBase64 = {{
    {"references",
     u"<Document><Positions><Barcode Type=\"QR\" ValueBase64=\""
     u"aHR0cHM6Ly9jaGVjay5leGFtcGxlLmt6L3JlY2VpcHQ/aT0wMDA0ODcmZj04NzEwMDAwMTAxJnM9&#13;&#10;"
     u"MTc5NS4wMCZ0PTIwMjYxMjE2VDE0MTImbj0y&#13;&#10;\"/></Positions></Document>"},
    {"literal line breaks",
     u"<Document><Positions><Barcode Type=\"QR\" ValueBase64=\"\r\n"
     u"aHR0cHM6Ly9jaGVjay5leGFtcGxlLmt6L3JlY2VpcHQ/aT0wMDA0ODcmZj04NzEwMDAwMTAxJnM9\r\n"
     u"MTc5NS4wMCZ0PTIwMjYxMjE2VDE0MTImbj0y\r\n\"/></Positions></Document>"},
}};

// "Сәлем" in code page 1251, ә printed as љ.
inline constexpr std::string_view kSalemBytes = "\xD1\x9A\xEB\xE5\xEC";

}  // namespace quorin::testing

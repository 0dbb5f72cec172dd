#include "document/document_reader.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document_test_support.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using platform::XmlNodeKind;
using testing::FailureOf;
using testing::Utf8;

constexpr std::u16string_view kTooLarge = u"Слишком большой XML-документ";
constexpr std::u16string_view kBadEncoding = u"Некорректная кодировка XML";
// libxml2's code for a parser stopped by its user: a document type declaration is refused so.
constexpr std::u16string_view kDoctypeRefused = u"Ошибка чтения XML (-111)";
// libxml2 reports its own depth limit with its internal-error code; ours uses the same.
constexpr std::u16string_view kTooDeep = u"Ошибка чтения XML (-1)";

DocumentReader OpenReader(std::u16string_view text) {
    return DocumentReader(text.data(), text.size());
}

struct Node {
    XmlNodeKind kind;
    std::u16string name;
    uint32_t depth;

    bool operator==(const Node&) const = default;
};

void PrintTo(const Node& node, std::ostream* out) {
    *out << "{" << static_cast<int>(node.kind) << ", " << Utf8(node.name) << ", " << node.depth
         << "}";
}

// Every element, text and CDATA node up to the end of input, in order.
std::vector<Node> ReadAll(DocumentReader& reader) {
    std::vector<Node> nodes;
    while (reader.Read()) {
        if (reader.kind() == XmlNodeKind::Other) continue;
        if (reader.kind() == XmlNodeKind::Element) {
            nodes.push_back({reader.kind(), reader.LocalName(), reader.Depth()});
        } else {
            nodes.push_back({reader.kind(), u"", 0});
        }
    }
    return nodes;
}

std::u16string ReadFailure(std::u16string_view text) {
    return FailureOf([&] {
        DocumentReader reader = OpenReader(text);
        ReadAll(reader);
    });
}

// A well-formed document padded with trailing white space to exactly `length` code units.
std::u16string DocumentOfLength(size_t length, bool byteOrderMark) {
    std::u16string text = byteOrderMark ? u"\uFEFF<Document/>" : u"<Document/>";
    text.resize(length, u' ');
    return text;
}

TEST(DocumentReader, RefusesTextsThatGiveNoUtf8) {
    const std::u16string texts[] = {
        u"",
        u"\uFEFF",
        u"<Document Text=\"\xD800\"/>",              // a high surrogate before a quote
        u"<Document Text=\"\xDC00\"/>",              // a low surrogate alone
        u"<Document/>\xD83D",                        // a high surrogate at the very end
        u"\uFEFF<Document Text=\"\xDE00\xD83D\"/>",  // a pair in the wrong order
    };
    for (const std::u16string& text : texts) {
        EXPECT_EQ(FailureOf([&] { OpenReader(text); }), kBadEncoding) << Utf8(text);
    }
}

TEST(DocumentReader, SizeLimitCountsTheByteOrderMark) {
    for (bool byteOrderMark : {false, true}) {
        const std::u16string largest = DocumentOfLength(kMaxDocumentCodeUnits, byteOrderMark);
        DocumentReader reader = OpenReader(largest);
        EXPECT_EQ(ReadAll(reader), (std::vector<Node>{{XmlNodeKind::Element, u"Document", 0}}));

        const std::u16string tooLarge = DocumentOfLength(kMaxDocumentCodeUnits + 1, byteOrderMark);
        EXPECT_EQ(FailureOf([&] { OpenReader(tooLarge); }), kTooLarge);
    }
    EXPECT_EQ(kMaxDocumentCodeUnits, 4194304u);
}

TEST(DocumentReader, DropsOneByteOrderMark) {
    DocumentReader reader = OpenReader(u"\uFEFF<Document/>");
    EXPECT_EQ(ReadAll(reader), (std::vector<Node>{{XmlNodeKind::Element, u"Document", 0}}));
}

TEST(ConvertToUtf8, EncodesEveryPlaneAndRefusesLoneSurrogates) {
    struct Case {
        std::u16string text;
        bool converts;
        std::string utf8;
    };
    const Case cases[] = {
        {u"", true, ""},
        {u"A~", true, "A~"},
        {u"Жә", true, "\xD0\x96\xD3\x99"},
        {u"€", true, "\xE2\x82\xAC"},
        {u"\uFFFF", true, "\xEF\xBF\xBF"},
        {u"\U0001F600", true, "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", true, "\xF4\x8F\xBF\xBF"},
        {u"\xD800", false, ""},
        {u"\xDBFF"
         u"a",
         false, ""},
        {u"\xDC00\xD800", false, ""},
        {u"a\xDFFF", false, ""},
    };
    for (const Case& c : cases) {
        std::string utf8 = "left over";
        EXPECT_EQ(ConvertToUtf8(c.text, utf8), c.converts) << Utf8(c.text);
        if (c.converts) {
            EXPECT_EQ(utf8, c.utf8);
        }
    }
}

class DocumentTypeDeclaration : public ::testing::Test {
protected:
    void SetUp() override {
        secretPath_ = std::filesystem::temp_directory_path() /
                      ("quorin-reader-secret-" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
        std::ofstream(secretPath_) << "SECRET";
    }
    void TearDown() override { std::filesystem::remove(secretPath_); }

    std::u16string SecretUrl() const { return testing::Utf16("file://" + secretPath_.string()); }

    std::filesystem::path secretPath_;
};

std::u16string EntityBomb() {
    std::u16string text = u"<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY e0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        const std::u16string previous = u"&e" + std::u16string(1, u'0' + level - 1) + u";";
        text += u"<!ENTITY e" + std::u16string(1, u'0' + level) + u" \"";
        for (int copy = 0; copy < 10; ++copy) text += previous;
        text += u"\">";
    }
    return text + u"]><Document><Positions><TextString Text=\"&e9;\"/>&e9;</Positions></Document>";
}

TEST_F(DocumentTypeDeclaration, IsRefusedBeforeAnyOfItIsRead) {
    const std::u16string url = SecretUrl();
    const std::u16string texts[] = {
        u"<!DOCTYPE Document><Document><Positions/></Document>",
        u"<?xml version=\"1.0\"?>\n<!-- printed by the till -->\n<?till x?>"
        u"<!DOCTYPE Document [<!ENTITY shop \"Shop\">]><Document><Positions/></Document>",
        EntityBomb(),
        u"<!DOCTYPE Document [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><Document/>",
        u"<!DOCTYPE Document [<!ENTITY secret SYSTEM \"" + url +
            u"\">]><Document><Positions><TextString Text=\"&secret;\"/>&secret;</Positions>"
            u"</Document>",
        u"<!DOCTYPE Document SYSTEM \"" + url + u"\"><Document/>",
    };
    for (const std::u16string& text : texts) {
        DocumentReader reader = OpenReader(text);
        EXPECT_EQ(FailureOf([&] { reader.Read(); }), kDoctypeRefused) << Utf8(text);
    }
}

TEST(DocumentReader, ReadsEightLevelsAndRefusesTheNinth) {
    std::u16string eight;
    for (int level = 0; level < 8; ++level) eight += u"<e>";
    for (int level = 0; level < 8; ++level) eight += u"</e>";
    DocumentReader reader = OpenReader(eight);
    std::vector<Node> expected;
    for (uint32_t depth = 0; depth < 8; ++depth)
        expected.push_back({XmlNodeKind::Element, u"e", depth});
    EXPECT_EQ(ReadAll(reader), expected);

    DocumentReader deeper =
        OpenReader(u"<a><a><a><a><a><a><a><a><deep/></a></a></a></a></a></a></a></a>");
    for (int level = 0; level < 8; ++level) {
        ASSERT_TRUE(deeper.Read());
        EXPECT_EQ(deeper.Depth(), static_cast<uint32_t>(level));
    }
    EXPECT_EQ(FailureOf([&] { deeper.Read(); }), kTooDeep);
}

TEST(DocumentReader, MalformedXmlGivesTheParsersCode) {
    struct Case {
        std::u16string text;
        std::u16string message;
    };
    const Case cases[] = {
        {u"<Document><Positions/>", u"Ошибка чтения XML (-5)"},
        {u"<Document Text=\"bell&#7;\"/>", u"Ошибка чтения XML (-9)"},
        {u"<?xml?><Document/>", u"Ошибка чтения XML (-64)"},
        {u"<?xml?>", u"Ошибка чтения XML (-64)"},
        {u"<!-- a -- b -->", u"Ошибка чтения XML (-80)"},
        {u"<Document></Positions>", u"Ошибка чтения XML (-76)"},
        {u"<Document/><Document/>", u"Ошибка чтения XML (-5)"},
        {u"<Document a=\"1\" a=\"2\"/>", u"Ошибка чтения XML (-42)"},
        {u"<Document>&nbsp;</Document>", u"Ошибка чтения XML (-26)"},
        {u"just text", u"Ошибка чтения XML (-4)"},
        {u"<Document Text=\"a<b\"/>", u"Ошибка чтения XML (-38)"},
        {u"<Document Text=unquoted/>", u"Ошибка чтения XML (-39)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadFailure(c.text), c.message) << Utf8(c.text);
}

TEST(DocumentReader, ParserErrorsAreNeverWritten) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    ReadFailure(u"<Document><Positions></Document>");
    ReadFailure(u"<!DOCTYPE Document [<!ENTITY a \"b\">]><Document>&a;</Document>");
    ReadFailure(u"<Document>&undefined;</Document>");
    // NUL characters are input libxml2 cannot decode, which it reports outside the reader.
    ReadFailure(std::u16string(u"<\0\0\0\u806F", 5));
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(output, "");
}

int hostMessages = 0;
int hostErrors = 0;
void HostMessage(void*, const char*, ...) { ++hostMessages; }
#if LIBXML_VERSION >= 21200
void HostError(void*, const xmlError*) { ++hostErrors; }
#else
void HostError(void*, xmlErrorPtr) { ++hostErrors; }
#endif

// A host process may use libxml2 itself: the error handlers it set on its thread stay in place
// and hear nothing of the driver's documents.
TEST(DocumentReader, LeavesTheThreadsOwnParserErrorHandlersInPlace) {
    int context = 0;
    xmlSetGenericErrorFunc(&context, &HostMessage);
    xmlSetStructuredErrorFunc(&context, &HostError);
    ReadFailure(std::u16string(u"<\0\0\0\u806F", 5));
    ReadFailure(u"<Document><Positions></Document>");
    EXPECT_EQ(hostMessages, 0);
    EXPECT_EQ(hostErrors, 0);
    EXPECT_EQ(xmlGenericError, &HostMessage);
    EXPECT_EQ(xmlGenericErrorContext, &context);
    EXPECT_EQ(xmlStructuredError, &HostError);
    EXPECT_EQ(xmlStructuredErrorContext, &context);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(DocumentReader, AttributeValuesArriveNormalised) {
    struct Case {
        std::u16string source;
        std::u16string value;
    };
    const Case cases[] = {
        {u"line\nbreak", u"line break"},
        {u"crlf\r\nbreak", u"crlf break"},
        {u"lone\rcr", u"lone cr"},
        {u"tab\there", u"tab here"},
        {u"a&#10;b", u"a\nb"},
        {u"a&#13;&#10;b", u"a\r\nb"},
        {u"a&#x9;b", u"a\tb"},
        {u"&lt;&amp;&gt;&quot;&apos;", u"<&>\"'"},
        {u"&#1046;&#x4D9;", u"Жә"},
        {u"  spaces  kept  ", u"  spaces  kept  "},
        {u"", u""},
    };
    for (const Case& c : cases) {
        DocumentReader reader = OpenReader(u"<Document Text=\"" + c.source + u"\"/>");
        ASSERT_TRUE(reader.Read());
        EXPECT_EQ(reader.RequiredAttribute(u"Text"), c.value) << Utf8(c.source);
    }
}

TEST(DocumentReader, AttributeLookupLeavesTheReaderOnTheElement) {
    DocumentReader reader =
        OpenReader(u"<Document><Barcode Type=\"QR\" text=\"small\"/></Document>");
    ASSERT_TRUE(reader.Read());
    ASSERT_TRUE(reader.Read());

    EXPECT_EQ(reader.OptionalAttribute(u"ValueBase64"), std::nullopt);
    EXPECT_EQ(reader.OptionalAttribute(u"Text"), std::nullopt);  // names are case-sensitive
    EXPECT_EQ(reader.LocalName(), u"Barcode");
    EXPECT_EQ(reader.Depth(), 1u);

    EXPECT_EQ(reader.OptionalAttribute(u"Type"), std::u16string(u"QR"));
    EXPECT_EQ(reader.LocalName(), u"Barcode");
    EXPECT_EQ(reader.RequiredAttribute(u"text"), u"small");

    EXPECT_EQ(FailureOf([&] { reader.RequiredAttribute(u"ValueBase64"); }),
              u"В XML отсутствует атрибут ValueBase64");
    EXPECT_EQ(reader.kind(), XmlNodeKind::Element);
    EXPECT_EQ(reader.LocalName(), u"Barcode");
    ASSERT_TRUE(reader.Read());  // the end tag of Document
    EXPECT_EQ(reader.kind(), XmlNodeKind::Other);
    EXPECT_FALSE(reader.Read());
}

TEST(DocumentReader, TellsElementsTextAndCdataFromEverythingElse) {
    DocumentReader reader = OpenReader(
        u"<?xml version=\"1.0\"?><!-- c --><Document>\n  <?pi x?>x&amp;y<![CDATA[]]>"
        u"<Positions/>  </Document>\n");
    EXPECT_EQ(ReadAll(reader), (std::vector<Node>{{XmlNodeKind::Element, u"Document", 0},
                                                  {XmlNodeKind::Text, u"", 0},
                                                  {XmlNodeKind::CData, u"", 0},
                                                  {XmlNodeKind::Element, u"Positions", 1}}));
}

TEST(DocumentReader, NamesCountByThePartAfterThePrefix) {
    const std::u16string texts[] = {
        u"<q:Document xmlns:q=\"urn:shop\"><q:Positions/></q:Document>",
        u"<q:Document><q:Positions/></q:Document>",
    };
    for (const std::u16string& text : texts) {
        DocumentReader reader = OpenReader(text);
        EXPECT_EQ(ReadAll(reader), (std::vector<Node>{{XmlNodeKind::Element, u"Document", 0},
                                                      {XmlNodeKind::Element, u"Positions", 1}}))
            << Utf8(text);
    }
}

TEST(DocumentReader, EncodingNamedInTheDeclarationChangesNothing) {
    // The text reaches the parser as UTF-8 whatever the declaration says.
    for (std::u16string_view encoding : {u"windows-1251", u"UTF-16", u"ISO-8859-1"}) {
        DocumentReader reader =
            OpenReader(u"<?xml version=\"1.0\" encoding=\"" + std::u16string(encoding) +
                       u"\"?><Document Text=\"Сәлем\"/>");
        ASSERT_TRUE(reader.Read()) << Utf8(encoding);
        EXPECT_EQ(reader.RequiredAttribute(u"Text"), u"Сәлем") << Utf8(encoding);
    }
}

}  // namespace
}  // namespace quorin

namespace quorin {
namespace {

// A parser that never reaches the end of its input, as Wine's XmlLite does on an unclosed
// document.
class StuckParser final : public platform::XmlPullParser {
public:
    int32_t Read(platform::XmlNodeKind& kind) override {
        ++reads;
        kind = platform::XmlNodeKind::Element;
        return platform::kXmlOk;
    }
    int32_t GetLocalName(std::u16string& name) override {
        name = u"TextString";
        return platform::kXmlOk;
    }
    int32_t GetDepth(uint32_t& depth) override {
        depth = 2;
        return platform::kXmlOk;
    }
    int32_t MoveToAttributeByName(std::u16string_view) override { return platform::kXmlFalse; }
    int32_t GetValue(std::u16string& value) override {
        value.clear();
        return platform::kXmlOk;
    }
    int32_t MoveToElement() override { return platform::kXmlOk; }

    size_t reads = 0;
};

TEST(DocumentReader, AParserThatMakesNoProgressEndsInAReadError) {
    auto parser = std::make_unique<StuckParser>();
    StuckParser* stuck = parser.get();
    DocumentReader reader(std::move(parser), 40);
    size_t nodes = 0;
    try {
        while (reader.Read()) ++nodes;
        ADD_FAILURE() << "the reader reported an end it never got";
    } catch (const DriverError& error) {
        EXPECT_EQ(error.message(), u"Ошибка чтения XML (-2147418113)");
    }
    EXPECT_EQ(nodes, 41u);
    EXPECT_EQ(stuck->reads, 41u);
}

}  // namespace
}  // namespace quorin

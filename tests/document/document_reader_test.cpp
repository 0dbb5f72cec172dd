/*
 * Pins down how DocumentReader turns UTF-16 text into nodes and which DriverError message each
 * refusal carries. Helpers open a reader over a text and flatten what it yields into comparable
 * lists: ReadAll keeps elements, text and CDATA, while See and Collector record what a walk sees
 * through Read or VisitNodes. Texts refused for size or encoding fail while the reader is being
 * built, the parser's faults come later from Read or VisitNodes. A reader only views its text, so
 * the strings stay in named variables or literals while it reads. StuckParser stands in for the
 * parser to test the bound on the number of nodes.
 */
#include "document/document_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "document_test_support.h"
#include "support/document_samples.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::EntityBomb;

using platform::XmlNodeKind;
using testing::FailureOf;
using testing::Utf8;

// These messages are compared whole, so a change of wording in the reader has to be repeated here.
constexpr std::u16string_view kTooLarge = u"Слишком большой XML-документ";
constexpr std::u16string_view kBadEncoding = u"Некорректная кодировка XML";
// The parser's code for having been stopped by its user: a document type declaration and too
// deep a nesting are refused so.
constexpr std::u16string_view kDoctypeRefused = u"Ошибка чтения XML (-35)";
// Equal to kDoctypeRefused: the message alone does not tell the two refusals apart, so the tests
// also check how far reading got.
constexpr std::u16string_view kTooDeep = u"Ошибка чтения XML (-35)";

// The reader reads the text where it lies: `text` must outlive it.
DocumentReader OpenReader(std::u16string_view text) { return DocumentReader(text); }

struct Node {
    XmlNodeKind kind;
    std::u16string name;
    uint32_t depth;

    // Compares kind, name and depth, which is why ReadAll must fill name and depth with fixed
    // values where they mean nothing.
    bool operator==(const Node&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it for failed comparisons, also
// inside vectors; it has to stay in the namespace of Node.
void PrintTo(const Node& node, std::ostream* out) {
    *out << "{" << static_cast<int>(node.kind) << ", " << Utf8(node.name) << ", " << node.depth
         << "}";
}

// Every element, text and CDATA node up to the end of input, in order.
std::vector<Node> ReadAll(DocumentReader& reader) {
    std::vector<Node> nodes;
    while (reader.Read()) {
        // Comments, instructions, end tags and the like are dropped here, so a test that needs to
        // see them must call Read itself.
        if (reader.kind() == XmlNodeKind::Other) continue;
        if (reader.kind() == XmlNodeKind::Element) {
            // The name is copied into the node, so the list stays valid after the reader moves on
            // or is destroyed.
            nodes.push_back({reader.kind(), std::u16string(reader.LocalName()), reader.Depth()});
        } else {
            // Text and CDATA get an empty name and depth 0 whatever the reader would report, so
            // expected lists need not state a depth for them.
            nodes.push_back({reader.kind(), u"", 0});
        }
    }
    return nodes;
}

// The reader is built inside the action, so a refusal by the constructor is caught like one by
// Read. A text that reads to its end without an error fails the test through FailureOf.
std::u16string ReadFailure(std::u16string_view text) {
    return FailureOf([&] {
        DocumentReader reader = OpenReader(text);
        ReadAll(reader);
    });
}

// A well-formed document padded with trailing white space to exactly `length` code units.
std::u16string DocumentOfLength(size_t length, bool byteOrderMark) {
    std::u16string text = byteOrderMark ? u"\uFEFF<Document/>" : u"<Document/>";
    // The mark is part of `length`: the root takes 11 units, 12 with the mark, and the rest is
    // spaces. A `length` below that would cut the root short.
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
        // Nothing is read here, so the error has to come from building the reader.
        EXPECT_EQ(FailureOf([&] { OpenReader(text); }), kBadEncoding) << Utf8(text);
    }
}

TEST(DocumentReader, SizeLimitCountsTheByteOrderMark) {
    for (bool byteOrderMark : {false, true}) {
        // Kept in a variable because the reader views it until ReadAll is done.
        const std::u16string largest = DocumentOfLength(kMaxDocumentCodeUnits, byteOrderMark);
        DocumentReader reader = OpenReader(largest);
        EXPECT_EQ(ReadAll(reader), (std::vector<Node>{{XmlNodeKind::Element, u"Document", 0}}));

        // With the mark this is 4194305 units, 4194304 of them after it. If the mark were dropped
        // before counting, this text would pass, so the pass with `true` is what fixes the order.
        const std::u16string tooLarge = DocumentOfLength(kMaxDocumentCodeUnits + 1, byteOrderMark);
        EXPECT_EQ(FailureOf([&] { OpenReader(tooLarge); }), kTooLarge);
    }
    // The loop follows the constant wherever it goes; this line is what notices a change of the
    // limit itself.
    EXPECT_EQ(kMaxDocumentCodeUnits, 4194304u);
}

TEST(DocumentReader, DropsOneByteOrderMark) {
    DocumentReader reader = OpenReader(u"\uFEFF<Document/>");
    EXPECT_EQ(ReadAll(reader), (std::vector<Node>{{XmlNodeKind::Element, u"Document", 0}}));
}

TEST(IsWellFormedUtf16, AcceptsPairsAndRefusesLoneSurrogates) {
    struct Case {
        std::u16string text;
        bool wellFormed;
    };
    // The empty text is well formed here although the reader refuses it, so the reader's refusal
    // of empty input is a separate rule. The literal after \xDBFF is split because a following `a`
    // would be taken as one more hex digit. In \xD800\xD800\xDC00 the last two units form a pair,
    // and the first still makes the text ill formed.
    const Case cases[] = {
        {u"", true},
        {u"A~Жә€\uFFFF", true},
        {u"\U0001F600", true},
        {u"\U0010FFFF", true},
        {u"a\U00010000b\U0001F600", true},
        {u"\xD800", false},
        {u"\xDBFF"
         u"a",
         false},
        {u"\xDC00\xD800", false},
        {u"a\xDFFF", false},
        {u"\U0001F600\xDC00", false},
        {u"\xD800\xD800\xDC00", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWellFormedUtf16(c.text), c.wellFormed) << Utf8(c.text);
    }
}

// Puts a real, readable file on disk for the external entity and external subset cases, so that a
// refusal cannot be explained by a missing file.
class DocumentTypeDeclaration : public ::testing::Test {
protected:
    void SetUp() override {
        secretPath_ = std::filesystem::temp_directory_path() /
                      ("quorin-reader-secret-" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the test body runs.
        std::ofstream(secretPath_) << "SECRET";
    }
    // Runs after a failed assertion as well, so the file does not stay behind.
    void TearDown() override { std::filesystem::remove(secretPath_); }

    std::u16string SecretUrl() const { return testing::Utf16("file://" + secretPath_.string()); }

    std::filesystem::path secretPath_;
};

TEST_F(DocumentTypeDeclaration, IsRefusedBeforeAnyOfItOrTheRootIsRead) {
    const std::u16string url = SecretUrl();
    // The declarations differ in what they would make a parser do: nothing, define an internal
    // entity, expand nested entities, expand a parameter entity inside the declaration, or open a
    // file as an entity or as the external subset. The second text puts other nodes in front, so
    // the refusal cannot depend on the declaration coming first.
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
        // ASSERT_NE below leaves only the lambda, so an element that does get through is reported
        // twice: by the assertion, and by FailureOf for want of an error.
        DocumentReader reader = OpenReader(text);
        // The declaration, comments and instructions in front of it may be read; no element is.
        EXPECT_EQ(FailureOf([&] {
                      while (reader.Read()) ASSERT_NE(reader.kind(), XmlNodeKind::Element);
                  }),
                  kDoctypeRefused)
            << Utf8(text);
    }
}

// Depth counts from 0, so eight levels are depths 0 to 7, and the element refused would have had
// depth 8.
TEST(DocumentReader, ReadsEightLevelsAndRefusesTheNinth) {
    std::u16string eight;
    for (int level = 0; level < 8; ++level) eight += u"<e>";
    for (int level = 0; level < 8; ++level) eight += u"</e>";
    DocumentReader reader = OpenReader(eight);
    std::vector<Node> expected;
    for (uint32_t depth = 0; depth < 8; ++depth)
        expected.push_back({XmlNodeKind::Element, u"e", depth});
    EXPECT_EQ(ReadAll(reader), expected);

    // `deep` is empty and has no content, so its mere start is one level too many.
    DocumentReader deeper =
        OpenReader(u"<a><a><a><a><a><a><a><a><deep/></a></a></a></a></a></a></a></a>");
    // Reading the eight allowed levels one by one shows that the refusal comes at the ninth
    // element and not earlier, which the message alone could not show.
    for (int level = 0; level < 8; ++level) {
        ASSERT_TRUE(deeper.Read());
        EXPECT_EQ(deeper.Depth(), static_cast<uint32_t>(level));
    }
    EXPECT_EQ(FailureOf([&] { deeper.Read(); }), kTooDeep);
}

// The parser's own error numbers, negated: 2 syntax, 3 no element (or an unclosed one), 4 invalid
// token, 7 mismatched tag, 8 duplicate attribute, 9 junk after the root, 11 undefined entity,
// 14 reference to a character XML forbids, 30 malformed XML declaration.
TEST(DocumentReader, MalformedXmlGivesTheParsersCode) {
    struct Case {
        std::u16string text;
        std::u16string message;
    };
    // The first fault met decides: <?xml?> also lacks a root, yet gives -30 for the declaration
    // and not -3.
    const Case cases[] = {
        {u"<Document><Positions/>", u"Ошибка чтения XML (-3)"},
        {u"<Document Text=\"bell&#7;\"/>", u"Ошибка чтения XML (-14)"},
        {u"<?xml?><Document/>", u"Ошибка чтения XML (-30)"},
        {u"<?xml?>", u"Ошибка чтения XML (-30)"},
        {u"<!-- a -- b -->", u"Ошибка чтения XML (-4)"},
        {u"<Document></Positions>", u"Ошибка чтения XML (-7)"},
        {u"<Document/><Document/>", u"Ошибка чтения XML (-9)"},
        {u"<Document a=\"1\" a=\"2\"/>", u"Ошибка чтения XML (-8)"},
        {u"<Document>&nbsp;</Document>", u"Ошибка чтения XML (-11)"},
        {u"just text", u"Ошибка чтения XML (-2)"},
        {u"<Document Text=\"a<b\"/>", u"Ошибка чтения XML (-4)"},
        {u"<Document Text=unquoted/>", u"Ошибка чтения XML (-4)"},
    };
    // ReadFailure reads to the end because some faults show only there: the unclosed Document is
    // known as such once input runs out.
    for (const Case& c : cases) EXPECT_EQ(ReadFailure(c.text), c.message) << Utf8(c.text);
}

// Covers faults of several kinds, since a parser library may print its diagnostics by itself. The
// messages returned are ignored, but ReadFailure still fails the test if a text is accepted.
TEST(DocumentReader, ParserErrorsAreNeverWritten) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    ReadFailure(u"<Document><Positions></Document>");
    ReadFailure(u"<!DOCTYPE Document [<!ENTITY a \"b\">]><Document>&a;</Document>");
    ReadFailure(u"<Document>&undefined;</Document>");
    // The length is given because the constructor without it would stop at the first zero and pass
    // on just "<".
    ReadFailure(std::u16string(u"<\0\0\0\u806F", 5));
    // Standard output is taken back before the first EXPECT, so that a failure GoogleTest prints
    // there is shown and not captured.
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(output, "");
}

TEST(DocumentReader, AttributeValuesArriveNormalised) {
    struct Case {
        std::u16string source;
        std::u16string value;
    };
    // White space typed in the value becomes a space, and CR LF becomes one space because line
    // ends are first folded into a single line feed. White space written as a character reference
    // is kept: a&#10;b keeps its line feed. Runs of spaces are not trimmed or collapsed.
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
        // Each source is put between double quotes, so a case must write a double quote as &quot;.
        const std::u16string text = u"<Document Text=\"" + c.source + u"\"/>";
        DocumentReader reader = OpenReader(text);
        ASSERT_TRUE(reader.Read());
        EXPECT_EQ(reader.RequiredAttribute(u"Text"), c.value) << Utf8(c.source);
    }
}

TEST(DocumentReader, AttributeLookupLeavesTheReaderOnTheElement) {
    DocumentReader reader =
        OpenReader(u"<Document><Barcode Type=\"QR\" text=\"small\"/></Document>");
    ASSERT_TRUE(reader.Read());
    ASSERT_TRUE(reader.Read());

    // Both misses come before the lookups that succeed, so a miss that moved the reader off the
    // element would spoil the checks after it.
    EXPECT_EQ(reader.OptionalAttribute(u"ValueBase64"), std::nullopt);
    EXPECT_EQ(reader.OptionalAttribute(u"Text"), std::nullopt);  // names are case-sensitive
    EXPECT_EQ(reader.LocalName(), u"Barcode");
    EXPECT_EQ(reader.Depth(), 1u);

    EXPECT_EQ(reader.OptionalAttribute(u"Type"), std::u16string(u"QR"));
    EXPECT_EQ(reader.LocalName(), u"Barcode");
    EXPECT_EQ(reader.RequiredAttribute(u"text"), u"small");

    // The message names the attribute asked for. The checks after it show that the error leaves
    // the reader on Barcode and able to go on.
    EXPECT_EQ(FailureOf([&] { reader.RequiredAttribute(u"ValueBase64"); }),
              u"В XML отсутствует атрибут ValueBase64");
    EXPECT_EQ(reader.kind(), XmlNodeKind::Element);
    EXPECT_EQ(reader.LocalName(), u"Barcode");
    ASSERT_TRUE(reader.Read());  // the end tag of Document
    EXPECT_EQ(reader.kind(), XmlNodeKind::Other);
    EXPECT_FALSE(reader.Read());
}

TEST(DocumentReader, TellsElementsTextAndCdataFromEverythingElse) {
    // White space between tags gives no Text node, x&amp;y arrives as one node and not three, and
    // the empty CDATA section is still reported.
    DocumentReader reader = OpenReader(
        u"<?xml version=\"1.0\"?><!-- c --><Document>\n  <?pi x?>x&amp;y<![CDATA[]]>"
        u"<Positions/>  </Document>\n");
    EXPECT_EQ(ReadAll(reader), (std::vector<Node>{{XmlNodeKind::Element, u"Document", 0},
                                                  {XmlNodeKind::Text, u"", 0},
                                                  {XmlNodeKind::CData, u"", 0},
                                                  {XmlNodeKind::Element, u"Positions", 1}}));
}

TEST(DocumentReader, NamesCountByThePartAfterThePrefix) {
    // The second text never declares the prefix q and is accepted all the same, so names are split
    // at the colon without a namespace check.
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
    // The text is read as the host's UTF-16 whatever the declaration names, a name the parser
    // knows, one it does not, or none a parser could know.
    for (std::u16string_view encoding :
         {u"windows-1251", u"UTF-16", u"UTF-16BE", u"UTF-8", u"US-ASCII", u"ISO-8859-1", u"koi8-r",
          u"x-no-such-code"}) {
        // The value holds ә, which windows-1251, koi8-r and ISO-8859-1 lack, so it could not come
        // through a conversion by the declared name.
        const std::u16string text = u"<?xml version=\"1.0\" encoding=\"" +
                                    std::u16string(encoding) + u"\"?><Document Text=\"Сәлем\"/>";
        DocumentReader reader = OpenReader(text);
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
    // Answers success and an element on every call, so a loop that waits for the end of input
    // would never finish.
    int32_t Read(platform::XmlNodeKind& kind) override {
        ++reads;
        kind = platform::XmlNodeKind::Element;
        return platform::kXmlOk;
    }
    int32_t GetLocalName(std::u16string_view& name) override {
        // A literal lasts as long as the program, so the view handed out stays valid.
        name = u"TextString";
        return platform::kXmlOk;
    }
    int32_t GetDepth(uint32_t& depth) override {
        // A depth that the eight-level bound allows, so that nothing but the count of nodes can
        // stop the reader.
        depth = 2;
        return platform::kXmlOk;
    }
    int32_t FindAttribute(std::u16string_view, std::u16string_view&) override {
        // Means that there is no such attribute, not a fault; See relies on this when a Collector
        // visits this parser.
        return platform::kXmlFalse;
    }

    size_t reads = 0;
};

TEST(DocumentReader, AParserThatMakesNoProgressEndsInAReadError) {
    auto parser = std::make_unique<StuckParser>();
    // Taken before the move, as `parser` is null afterwards. It stays valid while `reader` owns
    // the parser.
    StuckParser* stuck = parser.get();
    // 40 is the text length from which the reader bounds its nodes: 41 are let through, and the
    // next Read fails without asking the parser, so both counters stop at 41.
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

// What a walk sees of a node: its kind, and for an element its local name, depth and the value of
// its attribute `a`, if any.
struct SeenNode {
    XmlNodeKind kind;
    std::u16string name;
    uint32_t depth;
    // Empty optional for no attribute, an empty string for a="": the two must not compare equal.
    std::optional<std::u16string> attribute;

    bool operator==(const SeenNode&) const = default;
};

// The kind is a parameter because a visitor is handed it, while a reading loop takes it from the
// reader. Everything else is asked of the reader, which must stand on that node.
SeenNode See(DocumentReader& reader, XmlNodeKind kind) {
    if (kind != XmlNodeKind::Element) return {kind, u"", 0, std::nullopt};
    const std::optional<std::u16string_view> value = reader.OptionalAttribute(u"a");
    return {kind, std::u16string(reader.LocalName()), reader.Depth(),
            value ? std::optional<std::u16string>(*value) : std::nullopt};
}

// Collects what it is shown, and throws once it has seen `throwAt` nodes.
class Collector final : public platform::XmlNodeVisitor {
public:
    // `reader` must be the one whose VisitNodes is called, as See queries it during each visit.
    // With the default limit it does not throw in practice.
    Collector(DocumentReader& reader, size_t throwAt = SIZE_MAX)
        : reader_(reader), throwAt_(throwAt) {}
    void Visit(XmlNodeKind kind) override {
        // Recorded before the throw, so the node that triggers it is counted: a limit of 2 leaves
        // two entries.
        seen.push_back(See(reader_, kind));
        if (seen.size() == throwAt_) throw DriverError(u"stop here");
    }
    std::vector<SeenNode> seen;

private:
    DocumentReader& reader_;
    size_t throwAt_;
};

// Unlike ReadAll this keeps nodes of kind Other, so it lists the same nodes as a Collector does.
std::vector<SeenNode> SeeByReading(std::u16string_view text) {
    DocumentReader reader = OpenReader(text);
    std::vector<SeenNode> seen;
    while (reader.Read()) seen.push_back(See(reader, reader.kind()));
    return seen;
}

TEST(DocumentReader, ValuesOfEveryLengthArriveWholeWhereverTheyLieInTheParsersMemory) {
    // The value before `a` moves where the parser keeps `a`'s value by a unit at a time, so that
    // its end falls at every place of an eight-unit block; letters that differ from one unit to
    // the next show a value cut short or run on.
    for (size_t before = 0; before < 8; ++before) {
        // Lengths 0 to 40 span up to five blocks of eight units, and with the eight offsets give
        // 328 texts. Length 0 expects an empty value, not a missing one.
        for (size_t length = 0; length <= 40; ++length) {
            std::u16string value;
            // Gives abжdeж and so on. The ж also takes two bytes in UTF-8 where the others take
            // one, so byte and unit counts differ.
            for (size_t i = 0; i < length; ++i) value.push_back(i % 3 == 2 ? u'ж' : u'a' + i % 26);
            // `z` follows directly, so a value that runs past its end would pick up foreign
            // characters.
            const std::u16string text = u"<Document p=\"" + std::u16string(before, u'p') +
                                        u"\" a=\"" + value + u"\" z=\"zz\"/>";
            const std::vector<SeenNode> expected = {{XmlNodeKind::Element, u"Document", 0, value}};
            EXPECT_EQ(SeeByReading(text), expected) << before << " " << length;
            // A fresh reader is needed because the first walk has used up its own.
            DocumentReader reader = OpenReader(text);
            Collector collector(reader);
            reader.VisitNodes(collector);
            EXPECT_EQ(collector.seen, expected) << before << " " << length;
        }
    }
}

TEST(DocumentReader, VisitingShowsTheNodesReadingShows) {
    const std::u16string text =
        u"<?xml version=\"1.0\"?><!-- c --><q:Document xmlns:q=\"urn:shop\" a=\"1\">\n"
        u"  <?pi x?>x&amp;y<![CDATA[z]]><Positions b=\"2\" a=\"x&#10;y\"/>\n"
        u"  <Positions><TextString q:a=\"no\" a=\"\"/></Positions></q:Document>\n";
    const std::vector<SeenNode> read = SeeByReading(text);
    // Document, two Positions and TextString. Without this check two walks that both saw nothing
    // would agree and pass.
    ASSERT_EQ(std::count_if(read.begin(), read.end(),
                            [](const SeenNode& node) { return node.kind == XmlNodeKind::Element; }),
              4);
    DocumentReader reader = OpenReader(text);
    Collector collector(reader);
    reader.VisitNodes(collector);
    EXPECT_EQ(collector.seen, read);
}

TEST(DocumentReader, VisitingEndsInTheParsersFaultAfterTheNodesInFrontOfIt) {
    // </Document> meets the open TextString, so the fault lies after three elements that are well
    // formed so far.
    const std::u16string text = u"<Document><Positions a=\"1\"/><TextString></Document>";
    DocumentReader reader = OpenReader(text);
    Collector collector(reader);
    // The expected message comes from reading the same text, which ties both ways of walking to
    // the same fault.
    EXPECT_EQ(FailureOf([&] { reader.VisitNodes(collector); }), ReadFailure(text));
    EXPECT_EQ(collector.seen,
              (std::vector<SeenNode>{{XmlNodeKind::Element, u"Document", 0, std::nullopt},
                                     {XmlNodeKind::Element, u"Positions", 1, u"1"},
                                     {XmlNodeKind::Element, u"TextString", 1, std::nullopt}}));
}

TEST(DocumentReader, WhatTheVisitorThrowsStopsTheWalkAndPassesThrough) {
    // Malformed after the second node: the visitor's own fault comes first.
    const std::u16string text = u"<Document><Positions/><Positions/><Positions></Document>";
    DocumentReader reader = OpenReader(text);
    Collector collector(reader, 2);
    // FailureOf compares the message, so an error wrapped or replaced on its way out of VisitNodes
    // would be noticed.
    EXPECT_EQ(FailureOf([&] { reader.VisitNodes(collector); }), u"stop here");
    EXPECT_EQ(collector.seen.size(), 2u);
}

// StuckParser has no walk of its own, so VisitNodes has to fall back on Read. The count matches
// the reading test: 41 nodes shown, then the error without a 42nd call to the parser.
TEST(DocumentReader, AParserThatCanOnlyBeReadIsVisitedByReadingUnderTheSameGuard) {
    auto parser = std::make_unique<StuckParser>();
    StuckParser* stuck = parser.get();
    DocumentReader reader(std::move(parser), 40);
    Collector collector(reader);
    EXPECT_EQ(FailureOf([&] { reader.VisitNodes(collector); }), u"Ошибка чтения XML (-2147418113)");
    EXPECT_EQ(collector.seen.size(), 41u);
    EXPECT_EQ(stuck->reads, 41u);
}

}  // namespace
}  // namespace quorin

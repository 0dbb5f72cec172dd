/*
 * Pins the XML settings description in Russian and English, first as exact text and then as a
 * parsed tree. ParseSchema feeds the text to libxml2 and ReadElement copies the result into
 * ParsedElement values, which the tests walk without touching the library's memory. The last test
 * ties the announced defaults to those of a new DriverSettings, so changing a default means
 * changing the record, the schema and the expectations here together.
 */
#include "settings/settings_schema.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/driver_settings.h"
#include "settings/setting_cases.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::StoredValue;
using testing::Utf8;

// Adjacent literals join into one string with no line breaks or indentation between elements, so
// whitespace added by the builder would break the match.
const std::u16string kRussianSchema =
    u"<Settings><Page Caption=\"Quorin\"><Group Caption=\"COM\">"
    u"<Parameter Name=\"ComPort\" TypeValue=\"String\" DefaultValue=\"COM7\" Caption=\"COM\"/>"
    u"<Parameter Name=\"BaudRate\" TypeValue=\"Number\" DefaultValue=\"115200\" "
    u"Caption=\"Скорость порта\"/>"
    u"<Parameter Name=\"FeedLines\" TypeValue=\"Number\" DefaultValue=\"7\" "
    u"Caption=\"Протяжка в строках\"/>"
    u"<Parameter Name=\"CutPaper\" TypeValue=\"Boolean\" DefaultValue=\"false\" "
    u"Caption=\"Использовать автоотрезчик\"/>"
    u"<Parameter Name=\"LineLength\" TypeValue=\"Number\" DefaultValue=\"0\" "
    u"Caption=\"Ширина печати (символов)\"><ChoiceList>"
    u"<Item Value=\"0\">Авто (по принтеру)</Item>"
    u"<Item Value=\"24\">24</Item><Item Value=\"32\">32</Item><Item Value=\"36\">36</Item>"
    u"<Item Value=\"40\">40</Item><Item Value=\"42\">42</Item><Item Value=\"48\">48</Item>"
    u"<Item Value=\"56\">56</Item><Item Value=\"64\">64</Item>"
    u"</ChoiceList></Parameter></Group></Page></Settings>";

const std::u16string kEnglishSchema =
    u"<Settings><Page Caption=\"Quorin\"><Group Caption=\"COM\">"
    u"<Parameter Name=\"ComPort\" TypeValue=\"String\" DefaultValue=\"COM7\" Caption=\"COM\"/>"
    u"<Parameter Name=\"BaudRate\" TypeValue=\"Number\" DefaultValue=\"115200\" "
    u"Caption=\"Baud rate\"/>"
    u"<Parameter Name=\"FeedLines\" TypeValue=\"Number\" DefaultValue=\"7\" "
    u"Caption=\"Feed lines\"/>"
    u"<Parameter Name=\"CutPaper\" TypeValue=\"Boolean\" DefaultValue=\"false\" "
    u"Caption=\"Enable paper cutter\"/>"
    u"<Parameter Name=\"LineLength\" TypeValue=\"Number\" DefaultValue=\"0\" "
    u"Caption=\"Print width (characters)\"><ChoiceList>"
    u"<Item Value=\"0\">Automatic (from printer)</Item>"
    u"<Item Value=\"24\">24</Item><Item Value=\"32\">32</Item><Item Value=\"36\">36</Item>"
    u"<Item Value=\"40\">40</Item><Item Value=\"42\">42</Item><Item Value=\"48\">48</Item>"
    u"<Item Value=\"56\">56</Item><Item Value=\"64\">64</Item>"
    u"</ChoiceList></Parameter></Group></Page></Settings>";

TEST(SettingsSchema, RussianDocumentIsExactToTheCharacter) {
    const std::u16string schema = BuildSettingsSchema(true);
    // The size counts UTF-16 units, one for each Cyrillic letter. The two documents differ only in
    // five translated texts, which take 99 units here and 86 in English; that accounts for 839
    // against 826.
    EXPECT_EQ(schema.size(), 839u);
    // Comparing as UTF-8 gives readable output on failure; the comparison after it checks the
    // original units without relying on the conversion.
    EXPECT_EQ(Utf8(schema), Utf8(kRussianSchema));
    EXPECT_EQ(schema, kRussianSchema);
}

TEST(SettingsSchema, EnglishDocumentIsExactToTheCharacter) {
    const std::u16string schema = BuildSettingsSchema(false);
    EXPECT_EQ(schema.size(), 826u);
    EXPECT_EQ(Utf8(schema), Utf8(kEnglishSchema));
    EXPECT_EQ(schema, kEnglishSchema);
}

// The document as a parser sees it: element names, attributes in document order, and the text
// of elements that hold only text.
struct ParsedElement {
    std::string name;
    // Kept as a sequence rather than a map, so that comparing two lists also checks the order of
    // the attributes.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<ParsedElement> children;

    // The marker lets a failed comparison tell an absent attribute from an empty one.
    std::string Attribute(const std::string& wanted) const {
        for (const auto& [attributeName, value] : attributes) {
            if (attributeName == wanted) return value;
        }
        return "<missing>";
    }
};

// Null becomes an empty string, since libxml2 can return null where there is no text.
std::string Characters(const xmlChar* text) {
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// Copies the element and, by recursion, everything below it. Text pieces are joined in order, but
// their position relative to child elements is lost. Comments, CDATA sections and other node kinds
// are reported as failures instead of being skipped.
ParsedElement ReadElement(xmlNode* node) {
    ParsedElement element{Characters(node->name), {}, {}, {}};
    for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        // The returned string belongs to the caller, so it is released with xmlFree once its
        // characters have been copied.
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        element.attributes.emplace_back(Characters(attribute->name), Characters(value));
        xmlFree(value);
    }
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            element.children.push_back(ReadElement(child));
        } else if (child->type == XML_TEXT_NODE) {
            element.text += Characters(child->content);
        } else {
            ADD_FAILURE() << "unexpected node of type " << child->type << " in " << element.name;
        }
    }
    return element;
}

// The text is converted first because the parser is told to expect UTF-8. The unique_ptr frees the
// document on return, which is sound because ReadElement keeps no pointers into it. Malformed text
// records a failure and returns an element with no name or children, which the callers' size
// assertions then stop on.
ParsedElement ParseSchema(const std::u16string& schema) {
    const std::string utf8 = Utf8(schema);
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> document(
        xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (document == nullptr) {
        ADD_FAILURE() << "the settings description is not well-formed XML";
        return {};
    }
    return ReadElement(xmlDocGetRootElement(document.get()));
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct ExpectedParameter {
    std::string name;
    std::string type;
    std::string defaultValue;
    std::string russianCaption;
    std::string englishCaption;
};

// The order is the document order: ExpectSchemaTree pairs entries with parsed parameters by index
// and expects LineLength to stay last.
const std::vector<ExpectedParameter> kExpectedParameters = {
    {"ComPort", "String", "COM7", "COM", "COM"},
    {"BaudRate", "Number", "115200", "Скорость порта", "Baud rate"},
    {"FeedLines", "Number", "7", "Протяжка в строках", "Feed lines"},
    {"CutPaper", "Boolean", "false", "Использовать автоотрезчик", "Enable paper cutter"},
    {"LineLength", "Number", "0", "Ширина печати (символов)", "Print width (characters)"},
};

// Walks down from the root one level at a time. Each size assertion is fatal because the next step
// indexes into that list; it ends only this function, so the caller still goes on to the other
// language.
void ExpectSchemaTree(bool russian) {
    SCOPED_TRACE(russian ? "Russian" : "English");
    const ParsedElement root = ParseSchema(BuildSettingsSchema(russian));
    EXPECT_EQ(root.name, "Settings");
    EXPECT_TRUE(root.attributes.empty());
    ASSERT_EQ(root.children.size(), 1u);

    const ParsedElement& page = root.children[0];
    EXPECT_EQ(page.name, "Page");
    EXPECT_EQ(page.attributes, (Attributes{{"Caption", "Quorin"}}));
    ASSERT_EQ(page.children.size(), 1u);

    const ParsedElement& group = page.children[0];
    EXPECT_EQ(group.name, "Group");
    EXPECT_EQ(group.attributes, (Attributes{{"Caption", "COM"}}));
    ASSERT_EQ(group.children.size(), kExpectedParameters.size());

    for (size_t index = 0; index < kExpectedParameters.size(); ++index) {
        const ExpectedParameter& expected = kExpectedParameters[index];
        const ParsedElement& parameter = group.children[index];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(parameter.name, "Parameter");
        EXPECT_EQ(
            parameter.attributes,
            (Attributes{{"Name", expected.name},
                        {"TypeValue", expected.type},
                        {"DefaultValue", expected.defaultValue},
                        {"Caption", russian ? expected.russianCaption : expected.englishCaption}}));
        // Blank text nodes are not stripped by the parse options used, so even whitespace inside a
        // Parameter would show up here.
        EXPECT_EQ(parameter.text, "");
        // With five parameters this covers indexes 0 to 3; the last one carries the choice list
        // checked after the loop.
        if (index + 1 < kExpectedParameters.size()) {
            EXPECT_TRUE(parameter.children.empty());
        }
    }

    const ParsedElement& lineLength = group.children.back();
    ASSERT_EQ(lineLength.children.size(), 1u);
    const ParsedElement& choices = lineLength.children[0];
    EXPECT_EQ(choices.name, "ChoiceList");
    EXPECT_TRUE(choices.attributes.empty());

    // Value and shown text differ only for 0, the automatic width, whose text is translated; the
    // others show their own number.
    const std::vector<std::pair<std::string, std::string>> expectedItems = {
        {"0", russian ? "Авто (по принтеру)" : "Automatic (from printer)"},
        {"24", "24"},
        {"32", "32"},
        {"36", "36"},
        {"40", "40"},
        {"42", "42"},
        {"48", "48"},
        {"56", "56"},
        {"64", "64"}};
    ASSERT_EQ(choices.children.size(), expectedItems.size());
    for (size_t index = 0; index < expectedItems.size(); ++index) {
        const ParsedElement& item = choices.children[index];
        EXPECT_EQ(item.name, "Item");
        EXPECT_EQ(item.attributes, (Attributes{{"Value", expectedItems[index].first}}));
        EXPECT_EQ(item.text, expectedItems[index].second);
        EXPECT_TRUE(item.children.empty());
    }
}

TEST(SettingsSchema, ParsesToOnePageOneGroupFiveParametersAndTheOfferedWidths) {
    ExpectSchemaTree(true);
    ExpectSchemaTree(false);
}

TEST(SettingsSchema, AnnouncedDefaultsAreTheDefaultsOfANewSettingsRecord) {
    const DriverSettings defaults;
    // Both languages are checked because the defaults must not vary with the captions.
    for (const bool russian : {true, false}) {
        const ParsedElement root = ParseSchema(BuildSettingsSchema(russian));
        ASSERT_EQ(root.children.size(), 1u);
        ASSERT_EQ(root.children[0].children.size(), 1u);
        const ParsedElement& group = root.children[0].children[0];
        ASSERT_EQ(group.children.size(), 5u);
        for (const ParsedElement& parameter : group.children) {
            const std::string name = parameter.Attribute("Name");
            // Widening byte by byte is correct only for ASCII names, where one byte is one UTF-16
            // unit; a name with other letters would need real decoding.
            std::u16string wideName(name.begin(), name.end());
            // The schema's text is compared with the record's stored form of the same setting, so
            // BaudRate must read 115200 on both sides.
            EXPECT_EQ(parameter.Attribute("DefaultValue"), Utf8(StoredValue(defaults, wideName)))
                << name;
        }
    }
}

}  // namespace
}  // namespace quorin

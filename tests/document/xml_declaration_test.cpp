#include "platform/xml_declaration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorin::platform {

void PrintTo(const TextSpan& span, std::ostream* out) {
    *out << "{" << span.start << ", " << span.length << "}";
}

namespace {

// The span of `encoding` inside `text`, which holds it once.
std::optional<TextSpan> SpanOf(std::string_view text, std::string_view encoding) {
    return TextSpan{text.find(encoding), encoding.size()};
}

TEST(FindEncodingDeclaration, FindsTheNameWhereverXmlAllowsIt) {
    const std::string texts[][2] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><Document/>",
         "encoding=\"windows-1251\""},
        {"<?xml version='1.0' encoding='koi8-r'?>", "encoding='koi8-r'"},
        {"<?xml version=\"1.0\" encoding = \"UTF-16\" standalone=\"yes\"?>",
         "encoding = \"UTF-16\""},
        {"<?xml\tversion=\"1.0\"\r\nencoding=\"x-no.such_code-1\"\n?>",
         "encoding=\"x-no.such_code-1\""},
        {"<?xml version=\"1.1\" encoding=\"US-ASCII\"?>", "encoding=\"US-ASCII\""},
    };
    for (const auto& [text, encoding] : texts) {
        EXPECT_EQ(FindEncodingDeclaration(text), SpanOf(text, encoding)) << text;
    }
}

TEST(FindEncodingDeclaration, LeavesEverythingElseToTheParser) {
    const std::string texts[] = {
        "",
        "<Document/>",
        "<?xml version=\"1.0\"?><Document encoding=\"x\"/>",
        "<?xml version=\"1.0\" standalone=\"yes\"?>",
        " <?xml version=\"1.0\" encoding=\"koi8-r\"?>",  // not at the very start
        "<?xmlversion=\"1.0\" encoding=\"koi8-r\"?>",    // no space after the target
        "<?xml encoding=\"koi8-r\" version=\"1.0\"?>",   // out of order
        "<?xml version=\"1.0\"encoding=\"koi8-r\"?>",    // no space before it
        "<?xml version=\"1.0\" encoding=\"1251\"?>",     // a name starts with a letter
        "<?xml version=\"1.0\" encoding=\"koi 8\"?>",    // no blank inside a name
        "<?xml version=\"1.0\" encoding=\"koi8-r'?>",    // quotes that do not match
        "<?xml version=\"1.0\" encoding=\"koi8-r",       // the text ends inside it
        "<?xml version=\"1.0\" encoding=\"\"?>",         // an empty name
        "<?xml version=\"\" encoding=\"koi8-r\"?>",      // an empty version
        "<?xml version=\"one\" encoding=\"koi8-r\"?>",
        "<?XML version=\"1.0\" encoding=\"koi8-r\"?>",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(FindEncodingDeclaration(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace quorin::platform

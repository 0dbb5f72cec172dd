/*
 * Checks how LayoutText turns UTF-16 text and a line width into text-line commands appended to a
 * job. Expected pieces are written as code page bytes and wrapped by Lines into a job, so one
 * comparison covers the number of commands, their order and their data. The cases cover line
 * breaks, cutting at the width, tabs, long runs and text that cannot be encoded.
 */
#include "document/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_test_support.h"
#include "support/host_fixture.h"

namespace quorin {
namespace {

using testing::FailureOf;
using testing::TextLine;
using testing::Utf8;

struct LayoutCase {
    std::u16string text;
    uint32_t width;
    // One entry per printed line, in order, already in code page bytes.
    std::vector<std::string> pieces;
};

PrintJob Lines(const std::vector<std::string>& pieces) {
    PrintJob job;
    for (const std::string& piece : pieces) job.Add(TextLine(piece));
    return job;
}

TEST(LayoutText, SplitsAtBreaksAndCutsAtTheWidth) {
    // CR LF counts as one break, but LF CR as two, so "A\n\rB" has an empty line in the middle. An
    // empty line prints as one blank, also after a final break: "A\n" gives "A" and " ". Cutting
    // ignores words and keeps blanks: "ABC DEF" at width 3 gives "ABC", " DE", "F".
    const LayoutCase cases[] = {
        {u"", 48, {" "}},
        {u"Hello", 48, {"Hello"}},
        {u"ABC", 2, {"AB", "C"}},
        {u"ABCD", 2, {"AB", "CD"}},
        {u"ABCDE", 5, {"ABCDE"}},
        {u"ABCDEF", 1, {"A", "B", "C", "D", "E", "F"}},
        {u"A\r\nB", 48, {"A", "B"}},
        {u"A\n\rB", 48, {"A", " ", "B"}},
        {u"A\rB", 48, {"A", "B"}},
        {u"A\nB", 48, {"A", "B"}},
        {u"A\r\r\nB", 48, {"A", " ", "B"}},
        {u"A\n", 48, {"A", " "}},
        {u"A\r\n", 48, {"A", " "}},
        {u"\n", 48, {" ", " "}},
        {u"\r\n", 48, {" ", " "}},
        {u"\n\n", 48, {" ", " ", " "}},
        {u"\t", 48, {" "}},
        {u"a\tb", 3, {"a b"}},
        {u"\t\t\t", 2, {"  ", " "}},
        {u"   ", 48, {"   "}},
        {u"AB  CD", 3, {"AB ", " CD"}},
        {u"ABC DEF", 3, {"ABC", " DE", "F"}},
        {u" lead and trail ", 48, {" lead and trail "}},
        {u"Әлем", 2, {"\x8A\xEB", "\xE5\xEC"}},
        {u"Итого:\n12 500,00", 6, {"\xC8\xF2\xEE\xE3\xEE:", "12 500", ",00"}},
    };
    for (const LayoutCase& c : cases) {
        PrintJob job;
        LayoutText(job, c.text, c.width);
        EXPECT_EQ(job, Lines(c.pieces)) << Utf8(c.text) << " at width " << c.width;
    }
}

TEST(LayoutText, ABreakOrTabInALongLineActsWhereverItStands) {
    // Long runs of common characters are encoded a block at a time: a TAB prints as a blank and a
    // line break ends the piece at every place of a line three blocks long.
    constexpr size_t kLength = 24;
    const std::string letters(kLength, '\xE6');  // ж
    // A break at either end leaves an empty side, which must print as a blank. At place 23,
    // substr(24) starts exactly at the end, which is allowed and gives an empty string.
    const auto orBlank = [](const std::string& piece) { return piece.empty() ? " " : piece; };
    for (size_t at = 0; at < kLength; ++at) {
        std::u16string text(kLength, u'ж');
        text[at] = u'\t';
        std::string tabbed = letters;
        tabbed[at] = ' ';
        PrintJob job;
        LayoutText(job, text, 48);
        EXPECT_EQ(job, Lines({tabbed})) << at;

        for (const char16_t lineBreak : {u'\r', u'\n'}) {
            // Replaces the tab set above, so the line holds one special character at a time.
            text[at] = lineBreak;
            PrintJob broken;
            LayoutText(broken, text, 48);
            EXPECT_EQ(broken,
                      Lines({orBlank(letters.substr(0, at)), orBlank(letters.substr(at + 1))}))
                << at;
        }
    }
}

TEST(LayoutText, WidestLineGivesTheLongestCommand) {
    PrintJob job;
    // One character over the width: 200 go to the first command and 1 to the second.
    LayoutText(job, std::u16string(201, u'Ж'), 200);
    ASSERT_EQ(job.size(), 2u);
    EXPECT_EQ(job[0], TextLine(std::string(200, '\xC6')));
    // 200 text bytes plus the 11 that TextLine appends.
    EXPECT_EQ(job[0].data.size(), 211u);
    EXPECT_EQ(job[1], TextLine("\xC6"));
}

TEST(LayoutText, AppendsAfterWhatTheJobHolds) {
    PrintJob job = {TextLine("first")};
    LayoutText(job, u"second\nthird", 48);
    EXPECT_EQ(job, Lines({"first", "second", "third"}));
}

TEST(LayoutText, EncodingFaultsOfAnyLinePassThrough) {
    struct Case {
        std::u16string text;
        std::u16string message;
    };
    // In two cases the first line is good and the fault comes after a break, so a later line's
    // message must reach the caller unchanged.
    const Case cases[] = {
        {u"fine\nbad \x7F", u"Недопустимый управляющий символ в тексте"},
        {u"bell\a", u"Недопустимый управляющий символ в тексте"},
        {u"ok\r\nnaïve", u"В документе есть символы, которых нет в кодировке ЗОРМ"},
    };
    for (const Case& c : cases) {
        PrintJob job;
        EXPECT_EQ(FailureOf([&] { LayoutText(job, c.text, 48); }), c.message) << Utf8(c.text);
    }
}

}  // namespace
}  // namespace quorin

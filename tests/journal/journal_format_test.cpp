/*
 * Checks the text forms the journal is built from: digests, record lines, quoted and hex details,
 * and the settings file. Most expected texts are spelled out as well as read back, so a writer and
 * a reader that change together are still caught. Malformed records, quotes and hex must give no
 * result, while unusable settings must fall back to their defaults.
 */
#include <gtest/gtest.h>

#include <string>

#include "journal/journal_record.h"
#include "journal/journal_settings.h"
#include "journal/sha256.h"

namespace quorin::journal {
namespace {

// SHA-256 pads with one marker byte and an eight-byte length. So 55 + 1 + 8 fills a 64-byte block
// exactly, 56 bytes push the length into a second block, and 64 bytes are followed by a block of
// padding alone. The million bytes make 15,625 full blocks.
TEST(Sha256Digest, MatchesTheStandardsTestVectors) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the length lands in the same block, in the next, at a boundary.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
    }
}

TEST(Sha256Digest, FedInPiecesGivesTheDigestOfTheWhole) {
    const std::string text(200, 'q');
    // The text is three blocks and 8 bytes long. Cut 0 feeds an empty piece first, 63, 64 and 65
    // leave the buffer one byte short, just full and one byte over, and 128 falls on a later block
    // boundary.
    for (size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 199u}) {
        Sha256 hash;
        hash.Add(std::string_view(text).substr(0, cut));
        hash.Add(std::string_view(text).substr(cut));
        const auto digest = hash.Finish();
        EXPECT_EQ(
            HexText(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())),
            Sha256Hex(text))
            << "cut at " << cut;
    }
}

TEST(JournalRecordLine, ReadsBackWhatItWrote) {
    // The backslashes before the inner quotes are part of the detail itself, as the writer of a
    // quoted text leaves them. The record line must carry them unchanged.
    const JournalRecord record{1798966800123, 4242, 7, "call", "Open #0=\"COM7\" \"a\\\"b\""};
    const std::string line = FormatRecord(record);
    EXPECT_EQ(line, "2027-01-03T09:00:00.123Z p4242 c7 call Open #0=\"COM7\" \"a\\\"b\"\n");
    // The writer ends the line with a line break, but the reader takes a line without one.
    // Everything after the kind is the detail, blanks included.
    const auto read = ParseRecord(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->timeMs, record.timeMs);
    EXPECT_EQ(read->process, 4242u);
    EXPECT_EQ(read->component, 7u);
    EXPECT_EQ(read->kind, "call");
    EXPECT_EQ(read->detail, record.detail);
}

TEST(JournalRecordLine, ALineBreakInADetailNeverMakesASecondLine) {
    const std::string line = FormatRecord({0, 1, 1, "return", "x\ny\rz"});
    // The first line break found is the last character, so there is exactly one.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\r'), std::string::npos);
}

TEST(JournalRecordLine, TimesAreUtcCalendarTimesToTheMillisecond) {
    struct Case {
        uint64_t ms;
        std::string text;
    };
    // The epoch itself, the leap day of a century year, a time with milliseconds, and the last
    // millisecond of 2099.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {1798966800123, "2027-01-03T09:00:00.123Z"},
        {4102444799999, "2099-12-31T23:59:59.999Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatUtcTime(c.ms), c.text);
        // A record may end after its kind, with no detail.
        const auto read = ParseRecord(c.text + " p1 c1 close");
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->timeMs, c.ms);
    }
}

TEST(JournalRecordLine, AnythingElseIsNoRecord) {
    // After the empty and the shapeless line, each entry spoils one part of a good record: the
    // fields or the kind are missing, the process lacks its p, the month is 13, the milliseconds
    // have two digits, or the component is not a number.
    for (std::string_view line :
         {"", "garbage", "2027-01-03T09:00:00.123Z", "2027-01-03T09:00:00.123Z p1 c1",
          "2027-01-03T09:00:00.123Z 1 c1 close", "2027-13-03T09:00:00.123Z p1 c1 close",
          "2027-01-03T09:00:00.12Z p1 c1 close", "2027-01-03T09:00:00.123Z p1 cx close"}) {
        EXPECT_FALSE(ParseRecord(line)) << line;
    }
}

TEST(JournalRecordText, QuotedTextKeepsEveryByteAndNoBlankBreaksIt) {
    const std::string text = "Чек \"1\"\t\\ end\x7f";
    const std::string quoted = QuoteText(text);
    // Quotes and backslashes get a backslash, the tab and 0x7f become hex escapes, and blanks and
    // Cyrillic bytes stay as they are.
    EXPECT_EQ(quoted, "\"Чек \\\"1\\\"\\x09\\\\ end\\x7f\"");
    size_t taken = 0;
    const auto back = UnquoteText(quoted + " more", taken);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
    // The count covers both quotes, so a caller can go on reading right after the closing one.
    EXPECT_EQ(taken, quoted.size());
    EXPECT_FALSE(UnquoteText("\"cut off", taken));
    EXPECT_FALSE(UnquoteText("\"bad \\q\"", taken));
}

TEST(JournalRecordText, HexReadsBackAndRefusesWhatIsNotHex) {
    // The length is given because the second byte is zero, where a plain C string would end.
    const std::string bytes("\x01\x00\xff\x7f", 4);
    EXPECT_EQ(HexText(bytes), "0100ff7f");
    EXPECT_EQ(ParseHexText("0100ff7f"), bytes);
    // Refused in turn: an odd number of digits, a letter outside hex, and a capital letter, since
    // only lower case is accepted.
    EXPECT_FALSE(ParseHexText("010"));
    EXPECT_FALSE(ParseHexText("0g"));
    EXPECT_FALSE(ParseHexText("0A"));
}

TEST(JournalSettingsFile, ReadsItsKeysAndKeepsDefaultsForWhatItCannotUse) {
    struct Case {
        std::string text;
        std::string folder;
        uint64_t fileBytes;
        uint32_t files;
        bool wholeDocuments;
    };
    const uint64_t defaultBytes = JournalSettings::kDefaultFileBytes;
    const uint32_t defaultFiles = JournalSettings::kDefaultFiles;
    // Blanks, tabs and a carriage return around a value are dropped, and a line starting with # is
    // ignored. Numbers out of range, such as 100 bytes or 0 files, give the default and not the
    // nearest limit. So do numbers with a unit, and a line without a key does not disturb the
    // others.
    const Case cases[] = {
        {"", "", defaultBytes, defaultFiles, false},
        {"folder = /srv/j\nfile-bytes=65536\nfiles = 3\ndocuments = whole\n", "/srv/j", 65536, 3,
         true},
        {"# folder = /x\n  files\t=  12 \r\n", "", defaultBytes, 12, false},
        {"file-bytes = 100\nfiles = 0\n", "", defaultBytes, defaultFiles, false},
        {"file-bytes = 4MiB\nfiles = many\ndocuments = yes\nnonsense\n", "", defaultBytes,
         defaultFiles, false},
    };
    for (const Case& c : cases) {
        const JournalSettings settings = ParseJournalSettings(c.text);
        EXPECT_EQ(settings.folder, c.folder) << c.text;
        EXPECT_EQ(settings.fileBytes, c.fileBytes) << c.text;
        EXPECT_EQ(settings.files, c.files) << c.text;
        EXPECT_EQ(settings.wholeDocuments, c.wholeDocuments) << c.text;
    }
}

TEST(JournalSettingsFile, WhatItWritesReadsBackTheSame) {
    JournalSettings settings;
    // The blank checks that a folder runs to the end of its line. The numbers below have to lie
    // within the accepted ranges, or reading back would give the defaults.
    settings.folder = "/var/tmp/zorm journal";
    settings.fileBytes = 1 << 20;
    settings.files = 20;
    settings.wholeDocuments = true;
    const JournalSettings read = ParseJournalSettings(FormatJournalSettings(settings));
    EXPECT_EQ(read.folder, settings.folder);
    EXPECT_EQ(read.fileBytes, settings.fileBytes);
    EXPECT_EQ(read.files, settings.files);
    EXPECT_TRUE(read.wholeDocuments);
}

}  // namespace
}  // namespace quorin::journal

/*
 * Checks the zip writer by walking its output as a reader would: from the end record to the
 * central directory, and from each directory entry to the local header and the data. Read32 and
 * Read16 decode the fields at the fixed offsets of the zip format.
 */
#include "stored_zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::hostcli {
namespace {

// Zip fields are little-endian, so the loop starts at the highest byte: 50 4B 01 02 reads as
// 0x02014b50. The cast to uint8_t keeps bytes above 0x7F from being sign-extended.
uint32_t Read32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

uint16_t Read16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

TEST(ZipChecksum, IsTheCrc32OfZip) {
    EXPECT_EQ(ZipCrc32(""), 0u);
    EXPECT_EQ(ZipCrc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(ZipCrc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Reads the archive back by its central directory, as an unzip tool does.
TEST(StoredZip, ItsDirectoryLeadsToEveryEntryWhole) {
    // The 70000 bytes do not fit a 16-bit size, and the empty entry must still get its headers.
    const std::vector<ZipEntry> entries = {
        {"journal.conf", "files = 8\n"},
        {"journal/zorm-20270103-090000-p1-001.journal", std::string(70000, 'x')},
        {"empty", ""},
    };
    const std::string zip = BuildStoredZip(entries, 1798966800000);
    // The end record is 22 bytes long when the archive has no comment, so it is found by counting
    // back from the end.
    const size_t end = zip.size() - 22;
    ASSERT_EQ(Read32(zip, end), 0x06054b50u);
    ASSERT_EQ(Read16(zip, end + 10), entries.size());
    size_t at = Read32(zip, end + 16);
    for (const ZipEntry& entry : entries) {
        ASSERT_EQ(Read32(zip, at), 0x02014b50u);
        EXPECT_EQ(Read32(zip, at + 16), ZipCrc32(entry.content));
        const uint16_t nameLength = Read16(zip, at + 28);
        EXPECT_EQ(zip.substr(at + 46, nameLength), entry.name);
        const size_t local = Read32(zip, at + 42);
        ASSERT_EQ(Read32(zip, local), 0x04034b50u);
        EXPECT_EQ(Read16(zip, local + 8), 0u) << "stored";
        // 2027-01-03 09:00:00 in MS-DOS form.
        EXPECT_EQ(Read16(zip, local + 10), 9u << 11);
        // The year counts from 1980 in the bits from 9 up, the month begins at bit 5: 47 * 512 +
        // 32 + 3 = 24099.
        EXPECT_EQ(Read16(zip, local + 12), (47u << 9) | (1u << 5) | 3u);
        // The data follows the 30-byte local header, the name and the extra field.
        const size_t data = local + 30 + Read16(zip, local + 26) + Read16(zip, local + 28);
        EXPECT_EQ(zip.substr(data, Read32(zip, local + 18)), entry.content);
        // Steps over the fixed 46 bytes and the name only, so a directory entry with an extra
        // field or comment would fail the next signature check.
        at += 46 + nameLength;
    }
}

}  // namespace
}  // namespace quorin::hostcli

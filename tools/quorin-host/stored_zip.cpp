/*
 * Builds a ZIP archive in memory with its entries stored uncompressed. Each entry is written
 * twice: header and content go to the archive, and a matching record goes to a separate directory
 * string. That string is appended after the last entry, followed by the end record that tells
 * where it starts.
 */
#include "stored_zip.h"

#include <array>
#include <utility>

#include "journal/journal_record.h"

namespace quorin::hostcli {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kStored = 0;
// Bit 11: names are UTF-8.
constexpr uint16_t kUtf8Names = 1U << 11;

// Works out the effect of each byte value once, at compile time, so ZipCrc32 needs one lookup per
// byte instead of eight shifts.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, and Put16 writes the low byte first, so 0x04034b50 becomes the bytes 50 4B 03 04
// on any machine.
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The MS-DOS date and time zip entries carry (2-second steps, from 1980).
std::pair<uint16_t, uint16_t> DosDateTime(uint64_t timeMs) {
    const journal::UtcTime t = journal::BreakDownUtc(timeMs);
    // Years before 1980 are clamped to 0, as the field cannot be negative. 2027-01-03 14:00:30
    // gives the date 47 << 9 | 1 << 5 | 3 = 0x5E23 and the time 14 << 11 | 0 | 15 = 0x700F.
    const unsigned years = t.year < 1980 ? 0 : static_cast<unsigned>(t.year - 1980);
    return {static_cast<uint16_t>(years << 9 | t.month << 5 | t.day),
            static_cast<uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2)};
}

}  // namespace

uint32_t ZipCrc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFU;
    for (char byte : bytes) {
        crc = kCrcTable[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFU;
}

// Sizes and offsets are 32-bit fields, name lengths and the entry count 16-bit ones. The archive
// must stay below 4 GiB, with at most 65535 entries.
std::string BuildStoredZip(const std::vector<ZipEntry>& entries, uint64_t timeMs) {
    const auto [date, time] = DosDateTime(timeMs);
    std::string archive;
    std::string directory;
    for (const ZipEntry& entry : entries) {
        const uint32_t crc = ZipCrc32(entry.content);
        const auto size = static_cast<uint32_t>(entry.content.size());
        // Taken before the local header is appended, because the directory must point at the
        // header, not at the content.
        const auto offset = static_cast<uint32_t>(archive.size());
        Put32(archive, kLocalHeaderSignature);
        Put16(archive, kVersionNeeded);
        Put16(archive, kUtf8Names);
        Put16(archive, kStored);
        Put16(archive, time);
        Put16(archive, date);
        Put32(archive, crc);
        // Compressed and uncompressed size are the same number for stored content, hence the two
        // equal writes.
        Put32(archive, size);
        Put32(archive, size);
        Put16(archive, static_cast<uint32_t>(entry.name.size()));
        Put16(archive, 0);
        archive += entry.name;
        archive += entry.content;

        Put32(directory, kCentralHeaderSignature);
        Put16(directory, kVersionNeeded);
        Put16(directory, kVersionNeeded);
        Put16(directory, kUtf8Names);
        Put16(directory, kStored);
        Put16(directory, time);
        Put16(directory, date);
        Put32(directory, crc);
        Put32(directory, size);
        Put32(directory, size);
        Put16(directory, static_cast<uint32_t>(entry.name.size()));
        Put16(directory, 0);  // extra field
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, offset);
        directory += entry.name;
    }
    // Must be read before the directory is appended, or it would point at its end.
    const auto directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    Put32(archive, kEndSignature);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

}  // namespace quorin::hostcli

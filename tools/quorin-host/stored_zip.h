#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::hostcli {

// One file to go into a zip archive.
struct ZipEntry {
    std::string name;  // UTF-8, '/' between folders
    std::string content;
};

// A zip archive of the entries stored as they are (no compression), which every system's own
// archive tool opens. Written here because the journal pack needs nothing more and no packaged
// library serves both Linux and the Windows builds. `timeMs` (UTC, since 1970) dates the entries.
std::string BuildStoredZip(const std::vector<ZipEntry>& entries, uint64_t timeMs);

// CRC-32 as zip has it (polynomial 0xEDB88320, reflected, inverted).
uint32_t ZipCrc32(std::string_view bytes);

}  // namespace quorin::hostcli

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The host's side of the printer protocol, built by hand here so the tests check the printer
// against the wire description rather than against its own code.
namespace vprinter_test {

inline constexpr char kSoh = 0x01;
inline constexpr char kEtx = 0x03;
inline constexpr char kEot = 0x04;
inline constexpr char kEnq = 0x05;
inline constexpr char kNak = 0x15;
inline constexpr char kSyn = 0x16;

std::string Nibbles(std::uint16_t value);
std::optional<std::uint16_t> FromNibbles(std::string_view four);
std::uint16_t Checksum(std::string_view bytes);

std::string RequestFrame(unsigned char seq, std::uint16_t command, std::string_view data);

// A reply frame split at the offsets the protocol gives it, with nothing checked yet.
struct ReplyParts {
    std::string frame;
    std::optional<std::uint16_t> len;
    unsigned char seq = 0;
    std::string cmd;  // the four CMD bytes as received
    std::string data;
    char eot = 0;
    std::string status;
    char enq = 0;
    std::optional<std::uint16_t> bcc;
    char etx = 0;
    // The checksum of LEN through ENQ as received.
    std::uint16_t computed_bcc = 0;
};

// The frame must be at least 25 bytes, the smallest reply.
ReplyParts SplitReply(const std::string& frame);

// "Привет" in code page 1251, from UTF-8, for the Cyrillic test texts.
std::string Cp1251(std::string_view utf8);

}  // namespace vprinter_test

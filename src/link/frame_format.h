#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorin::frame {

// Bytes that frame a request or a reply on the wire.
constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kEnq = 0x05;

// Bytes the printer sends instead of a reply: re-send the request, or keep waiting.
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kSyn = 0x16;

// Numbers travel as hexadecimal nibbles, each added to this base (0x30..0x3F).
constexpr uint8_t kNibbleBase = 0x30;
constexpr size_t kNumberBytes = 4;

// The value of the four nibble bytes at the start of `bytes`, or nothing when there are fewer
// or one lies outside 0x30..0x3F.
constexpr std::optional<uint16_t> ReadNumber(std::string_view bytes) {
    if (bytes.size() < kNumberBytes) return std::nullopt;
    uint16_t value = 0;
    for (size_t i = 0; i < kNumberBytes; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte < kNibbleBase || byte > kNibbleBase + 0x0F) return std::nullopt;
        value = static_cast<uint16_t>((value << 4) | (byte - kNibbleBase));
    }
    return value;
}

// LEN counts the bytes after SOH up to ENQ plus 32, which makes it the whole frame plus 26.
constexpr size_t kLengthBias = 26;

// Offsets shared by both directions.
constexpr size_t kLengthOffset = 1;
constexpr size_t kSequenceOffset = 5;
constexpr size_t kCommandOffset = 6;
constexpr size_t kDataOffset = 10;

// A request is its data plus 16 framing bytes; a reply adds EOT and the status block.
constexpr size_t kRequestFraming = 16;
constexpr size_t kReplyFraming = 25;
constexpr size_t kStatusBytes = 8;
constexpr size_t kMaxRequestData = 496;
constexpr size_t kMaxReplyData = 480;
constexpr uint32_t kMinReplyLength = kReplyFraming + kLengthBias;
constexpr uint32_t kMaxReplyLength = kMaxReplyData + kReplyFraming + kLengthBias;

// Sequence numbers run through 32..255 and wrap back to 32.
constexpr int32_t kFirstSequence = 32;
constexpr int32_t kLastSequence = 255;

// Each parameter of a command's or a reply's data is followed by this byte.
constexpr char kFieldEnd = '\t';

}  // namespace quorin::frame

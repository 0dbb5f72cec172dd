/*
 * Builds reply frames and picks request frames out of a byte stream; both directions share the
 * nibble coding and the checksum. RequestReader::Feed collects bytes in buffer_, learns the
 * frame's size from LEN and passes the full frame to CheckWholeFrame. That either fills frame_ or
 * goes through Reject, which keeps the reason and the bytes. Both ways empty the buffer, so the
 * next byte is again looked at as a possible SOH.
 */
#include "core/wire_frame.h"

#include <cstdio>
#include <utility>

namespace vprinter {
namespace {

constexpr unsigned char kNibbleBase = 0x30;
constexpr std::size_t kHeaderSize = 5;  // SOH and LEN

std::string Hex16(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

// 0x1A2B becomes the bytes 31 3A 32 3B.
void AppendNibbles(std::string& out, std::uint16_t value) {
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(static_cast<char>(kNibbleBase + ((value >> shift) & 0x0F)));
    }
}

std::optional<std::uint16_t> ReadNibbles(std::string_view four_bytes) {
    if (four_bytes.size() != 4) {
        return std::nullopt;
    }
    std::uint16_t value = 0;
    for (const char c : four_bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < kNibbleBase || byte > kNibbleBase + 0x0F) {
            return std::nullopt;
        }
        value = static_cast<std::uint16_t>((value << 4) | (byte - kNibbleBase));
    }
    return value;
}

std::uint16_t FrameChecksum(std::string_view bytes) {
    unsigned sum = 0;
    for (const char c : bytes) {
        sum += static_cast<unsigned char>(c);
    }
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// Ten bytes come before the data: SOH, four of LEN, the sequence byte and four of the command.
// With 2 data bytes EOT is at 12, ENQ at 21, BCC at 22 and ETX at 26, a frame of 27 bytes.
ReplyLayout ReplyLayoutFor(std::size_t data_size) {
    const std::size_t eot = 10 + data_size;
    return ReplyLayout{eot, eot + 1 + kStatusSize, eot + 2 + kStatusSize, eot + 6 + kStatusSize};
}

std::string BuildReplyFrame(const ReplyFrame& reply) {
    std::string frame;
    frame.reserve(reply.data.size() + 25);
    frame.push_back(static_cast<char>(kSoh));
    AppendNibbles(frame, static_cast<std::uint16_t>(reply.data.size() + kReplyLenOverhead));
    frame.push_back(static_cast<char>(reply.seq));
    AppendNibbles(frame, reply.command);
    frame += reply.data;
    frame.push_back(static_cast<char>(kEot));
    for (const unsigned char byte : reply.status) {
        frame.push_back(static_cast<char>(byte));
    }
    frame.push_back(static_cast<char>(kEnq));
    // The sum leaves out SOH but takes in ENQ, so it must be computed after ENQ is added and
    // before BCC is.
    AppendNibbles(frame, FrameChecksum(std::string_view(frame).substr(1)));
    frame.push_back(static_cast<char>(kEtx));
    return frame;
}

// Once a frame has begun, an SOH byte counts as content and does not start a new frame.
RequestReader::Result RequestReader::Feed(unsigned char byte) {
    if (buffer_.empty()) {
        if (byte != kSoh) {
            skipped_.push_back(static_cast<char>(byte));
            return Result::kSkipped;
        }
        buffer_.push_back(static_cast<char>(byte));
        return Result::kPending;
    }
    buffer_.push_back(static_cast<char>(byte));
    if (buffer_.size() == kHeaderSize) {
        const auto len = ReadNibbles(std::string_view(buffer_).substr(1, 4));
        if (!len) {
            return Reject("LEN bytes outside 0x30..0x3F");
        }
        // LEN may run from 42 to 538. The lower bound means a frame of at least 16 bytes, which
        // keeps the fixed offsets in CheckWholeFrame within the buffer.
        const unsigned lowest = kRequestLenOverhead;
        const unsigned highest = kRequestLenOverhead + kMaxRequestData;
        if (*len < lowest || *len > highest) {
            return Reject("LEN " + std::to_string(*len) + " outside " + std::to_string(lowest) +
                          ".." + std::to_string(highest));
        }
        expected_size_ = *len - kLenToFrameSize;
        return Result::kPending;
    }
    // Until LEN is read expected_size_ is 0, so the header test is what keeps a short buffer
    // waiting.
    if (buffer_.size() < kHeaderSize || buffer_.size() < expected_size_) {
        return Result::kPending;
    }
    return CheckWholeFrame();
}

RequestReader::Result RequestReader::CheckWholeFrame() {
    const std::string_view frame = buffer_;
    const std::size_t size = frame.size();
    if (static_cast<unsigned char>(frame[size - 1]) != kEtx) {
        return Reject("no ETX at the end of the frame");
    }
    if (static_cast<unsigned char>(frame[size - 6]) != kEnq) {
        return Reject("no ENQ before BCC");
    }
    const auto bcc = ReadNibbles(frame.substr(size - 5, 4));
    if (!bcc) {
        return Reject("BCC bytes outside 0x30..0x3F");
    }
    // Starts after SOH and ends with ENQ, the same span BuildReplyFrame sums.
    const std::uint16_t sum = FrameChecksum(frame.substr(1, size - 6));
    if (*bcc != sum) {
        return Reject("BCC " + Hex16(*bcc) + " where the bytes sum to " + Hex16(sum));
    }
    const auto command = ReadNibbles(frame.substr(6, 4));
    if (!command) {
        return Reject("CMD bytes outside 0x30..0x3F");
    }
    frame_.seq = static_cast<unsigned char>(frame[5]);
    frame_.command = *command;
    // The data must be copied before buffer_ is moved away, because frame is a view into it. A
    // 16-byte frame gives empty data.
    frame_.data.assign(frame.substr(10, size - 16));
    frame_.wire = std::move(buffer_);
    // A moved-from string has no guaranteed content, and InsideFrame relies on the buffer being
    // empty.
    buffer_.clear();
    expected_size_ = 0;
    return Result::kFrame;
}

RequestReader::Result RequestReader::Reject(std::string reason) {
    reason_ = std::move(reason);
    rejected_ = std::move(buffer_);
    buffer_.clear();
    expected_size_ = 0;
    return Result::kRejected;
}

std::string RequestReader::AbandonFrame() {
    std::string partial = std::move(buffer_);
    buffer_.clear();
    expected_size_ = 0;
    return partial;
}

std::string RequestReader::TakeSkippedBytes() {
    std::string skipped = std::move(skipped_);
    skipped_.clear();
    return skipped;
}

}  // namespace vprinter

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The printer's side of the framed serial protocol. Byte strings are held in std::string and
// always read as unsigned bytes.
namespace vprinter {

inline constexpr unsigned char kSoh = 0x01;
inline constexpr unsigned char kEtx = 0x03;
inline constexpr unsigned char kEot = 0x04;
inline constexpr unsigned char kEnq = 0x05;
inline constexpr unsigned char kTab = 0x09;
inline constexpr unsigned char kNak = 0x15;
inline constexpr unsigned char kSyn = 0x16;

inline constexpr std::size_t kMaxRequestData = 496;
inline constexpr std::size_t kMaxReplyData = 480;
// LEN counts 32 plus the bytes from LEN up to and including ENQ.
inline constexpr unsigned kRequestLenOverhead = 42;
inline constexpr unsigned kReplyLenOverhead = 51;
// A whole frame, SOH to ETX, is LEN minus this many bytes long, in both directions.
inline constexpr unsigned kLenToFrameSize = 26;
inline constexpr std::size_t kStatusSize = 8;

using StatusBytes = std::array<unsigned char, kStatusSize>;

// Four bytes 0x30 + nibble, most significant nibble first.
void AppendNibbles(std::string& out, std::uint16_t value);
// Nothing when one of the four bytes lies outside 0x30..0x3F.
std::optional<std::uint16_t> ReadNibbles(std::string_view four_bytes);

std::uint16_t FrameChecksum(std::string_view bytes);

struct RequestFrame {
    unsigned char seq = 0;
    std::uint16_t command = 0;
    std::string data;
    // The frame as received, SOH to ETX; a re-send is recognised by comparing these.
    std::string wire;
};

struct ReplyFrame {
    unsigned char seq = 0;
    std::uint16_t command = 0;
    std::string data;
    StatusBytes status{};
};

std::string BuildReplyFrame(const ReplyFrame& reply);

// Offsets of the reply's fixed parts, for faults that spoil one of them.
struct ReplyLayout {
    std::size_t eot;
    std::size_t enq;
    std::size_t bcc;
    std::size_t etx;
};
ReplyLayout ReplyLayoutFor(std::size_t data_size);

// Collects request frames from the byte stream one byte at a time.
class RequestReader {
public:
    enum class Result {
        kPending,   // byte consumed, nothing complete yet
        kSkipped,   // byte outside any frame, kept in SkippedBytes()
        kFrame,     // Frame() holds a well-formed request
        kRejected,  // the frame is unusable; RejectReason() says why
    };

    Result Feed(unsigned char byte);

    bool InsideFrame() const { return !buffer_.empty(); }
    // Forgets a frame that stopped arriving; returns the bytes that had come.
    std::string AbandonFrame();

    const RequestFrame& Frame() const { return frame_; }
    const std::string& RejectReason() const { return reason_; }
    // The bytes of the frame last rejected, from its SOH up to the byte that gave it away.
    const std::string& RejectedBytes() const { return rejected_; }
    // Bytes skipped while hunting for SOH since the last call.
    std::string TakeSkippedBytes();

private:
    Result Reject(std::string reason);
    Result CheckWholeFrame();

    std::string buffer_;
    std::size_t expected_size_ = 0;
    std::string skipped_;
    RequestFrame frame_;
    std::string reason_;
    std::string rejected_;
};

}  // namespace vprinter

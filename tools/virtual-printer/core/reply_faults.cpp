/*
 * Builds the reply a plan asks for: the header values are changed first, then single bytes of the
 * finished frame are patched. The order matters, since the checksum is remade after the summed
 * bytes are spoilt, and the checksum faults come later still or they would be overwritten.
 */
#include "core/reply_faults.h"

#include <array>

namespace vprinter {
namespace {

constexpr std::array<unsigned char, 7> kNoiseCycle = {0x00, 0x03, 0xFF, 0x7E, 0x04, 0x30, 0x0A};
// Stands in for a control byte that a fault leaves out.
constexpr char kMissingByte = 0x00;
// Bytes just past the nibble range, for faults that spoil one byte of LEN or BCC.
constexpr char kLenByteOutOfRange = 0x40;
constexpr char kBccByteOutOfRange = 0x47;

}  // namespace

unsigned char NextSeq(unsigned char seq) {
    return seq == 255 ? 32 : static_cast<unsigned char>(seq + 1);
}

unsigned char PreviousSeq(unsigned char seq) {
    return seq <= 32 ? 255 : static_cast<unsigned char>(seq - 1);
}

std::string SpoilReply(const ReplyFrame& reply, const FaultPlan& plan) {
    ReplyFrame sent = reply;
    if (plan.wrong_seq) {
        sent.seq = NextSeq(sent.seq);
    }
    if (plan.previous_seq) {
        sent.seq = PreviousSeq(sent.seq);
    }
    if (plan.wrong_cmd) {
        // The cast wraps command 65535 to 0.
        sent.command = static_cast<std::uint16_t>(sent.command + 1);
    }
    std::string frame = BuildReplyFrame(sent);
    const ReplyLayout layout = ReplyLayoutFor(sent.data.size());
    if (plan.len || plan.bad_len_byte || plan.no_eot || plan.no_enq) {
        if (plan.len) {
            std::string len;
            AppendNibbles(len, *plan.len);
            // Four bytes replace four, so the positions in layout stay valid.
            frame.replace(1, 4, len);
        }
        if (plan.bad_len_byte) {
            frame[2] = kLenByteOutOfRange;
        }
        if (plan.no_eot) {
            frame[layout.eot] = kMissingByte;
        }
        if (plan.no_enq) {
            frame[layout.enq] = kMissingByte;
        }
        std::string bcc;
        // Starting at 1, a count of layout.enq takes in everything up to and including the byte at
        // that position.
        AppendNibbles(bcc, FrameChecksum(std::string_view(frame).substr(1, layout.enq)));
        frame.replace(layout.bcc, 4, bcc);
    }
    if (plan.bad_bcc) {
        const auto bcc = ReadNibbles(std::string_view(frame).substr(layout.bcc, 4));
        std::string wrong;
        // Adding one is enough to make the checksum differ; 0xFFFF wraps to 0.
        AppendNibbles(wrong, static_cast<std::uint16_t>(bcc.value_or(0) + 1));
        frame.replace(layout.bcc, 4, wrong);
    }
    if (plan.bad_bcc_byte) {
        frame[layout.bcc + 3] = kBccByteOutOfRange;
    }
    if (plan.no_etx) {
        frame[layout.etx] = kMissingByte;
    }
    return frame;
}

// Repeats a fixed cycle, so a given count yields the same bytes on each run: 9 gives all seven and
// then the first two again.
std::string NoiseBytes(unsigned count) {
    std::string noise;
    for (unsigned i = 0; i < count; ++i) {
        noise.push_back(static_cast<char>(kNoiseCycle[i % kNoiseCycle.size()]));
    }
    return noise;
}

}  // namespace vprinter

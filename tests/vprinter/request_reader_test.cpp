// How the printer reads request frames off the line, byte by byte, as the shared core does it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/wire_frame.h"
#include "wire_bytes.h"

namespace vprinter_test {
namespace {

using Result = vprinter::RequestReader::Result;

// A status request (45) with SEQ 40, as a host writes it.
const std::string kStatusRequest40 = Bytes({"\x01", "002:(002=", "\x05", "01<8", "\x03"});

// Feeds the bytes; the results other than kPending and kSkipped, in order.
std::vector<Result> Feed(vprinter::RequestReader& reader, const std::string& bytes) {
    std::vector<Result> results;
    for (const char byte : bytes) {
        // Plain char may be signed; the cast passes 0xFF on as 255 rather than -1.
        const Result result = reader.Feed(static_cast<unsigned char>(byte));
        if (result == Result::kFrame || result == Result::kRejected) results.push_back(result);
    }
    return results;
}

// The digits carry four bits each in 0x30..0x3F, so "002=" is 0x002D, command 45. SEQ is the
// single byte "(", which is 40. The check digits "01<8" stand for 0x01C8, the sum of the bytes
// from LEN through ENQ.
TEST(VirtualPrinterReader, SoundRequestGivesItsFields) {
    vprinter::RequestReader reader;
    EXPECT_EQ(Feed(reader, kStatusRequest40), std::vector<Result>{Result::kFrame});
    EXPECT_EQ(reader.Frame().seq, 40);
    EXPECT_EQ(reader.Frame().command, 45);
    EXPECT_EQ(reader.Frame().data, "");
    EXPECT_EQ(reader.Frame().wire, kStatusRequest40);
    EXPECT_FALSE(reader.InsideFrame());
}

TEST(VirtualPrinterReader, LargestRequestIsAccepted) {
    // 496 data bytes make the largest frame a driver sends, 512 bytes.
    const std::string data = "7\t" + std::string(493, 'Q') + "\t";
    // LEN counts the bytes from itself through ENQ plus 32: here 4 + 1 + 4 + 496 + 1 + 32 = 538,
    // or 0x021A, written "021:". The same sum without data gives the smallest value, 42.
    const std::string frame = Bytes({"\x01", "021:(0054", data, "\x05", "9>09", "\x03"});
    ASSERT_EQ(frame.size(), 512U);
    vprinter::RequestReader reader;
    EXPECT_EQ(Feed(reader, frame), std::vector<Result>{Result::kFrame});
    EXPECT_EQ(reader.Frame().data, data);
}

TEST(VirtualPrinterReader, BadRequestFramesAreRejectedAndTheNextOneIsRead) {
    const std::string& good = kStatusRequest40;
    std::string bad_bcc = good;
    // Raises the last check digit from "8" to "9", so the frame claims 0x01C9 while its bytes
    // still sum to 0x01C8.
    bad_bcc[good.size() - 2] = static_cast<char>(bad_bcc[good.size() - 2] + 1);
    std::string no_etx = good;
    no_etx.back() = 0x00;
    std::string no_enq = good;
    // Index 10 is ENQ when there is no data: start byte at 0, LEN at 1 to 4, SEQ at 5, command at
    // 6 to 9.
    no_enq[10] = 0x00;
    std::string len_too_small = good;
    len_too_small.replace(1, 4, "0029");  // 41
    std::string len_too_large = good;
    len_too_large.replace(1, 4, "021;");  // 42 + 497
    std::string len_not_nibbles = good;
    len_not_nibbles[2] = 'Z';

    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"wrong BCC", bad_bcc, "BCC 0x01C9 where the bytes sum to 0x01C8"},
        {"no ETX", no_etx, "no ETX at the end of the frame"},
        {"no ENQ", no_enq, "no ENQ before BCC"},
        {"LEN below the smallest request", len_too_small, "LEN 41 outside 42..538"},
        {"LEN beyond the largest request", len_too_large, "LEN 539 outside 42..538"},
        {"LEN not nibbles", len_not_nibbles, "LEN bytes outside 0x30..0x3F"},
    };
    for (const auto& [what, frame, reason] : cases) {
        SCOPED_TRACE(what);
        vprinter::RequestReader reader;
        // A new reader for each case keeps one rejection from affecting the next. Only the first
        // result is compared, as the tail of a broken frame is still fed after the rejection.
        const std::vector<Result> results = Feed(reader, frame);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.front(), Result::kRejected);
        EXPECT_EQ(reader.RejectReason(), reason);
        EXPECT_FALSE(reader.InsideFrame());
        // The reader is back to hunting for a frame start and takes the next good one.
        reader.TakeSkippedBytes();
        EXPECT_EQ(Feed(reader, good), std::vector<Result>{Result::kFrame});
        EXPECT_EQ(reader.Frame().wire, good);
    }
}

TEST(VirtualPrinterReader, BytesOutsideAFrameAreSkipped) {
    vprinter::RequestReader reader;
    // The explicit length of 8 is needed because the text starts with a zero byte, where a string
    // built from the bare literal would end at once.
    EXPECT_EQ(Feed(reader, std::string("\x00\x03\xFFnoise", 8) + kStatusRequest40),
              std::vector<Result>{Result::kFrame});
    EXPECT_EQ(reader.TakeSkippedBytes(), std::string("\x00\x03\xFFnoise", 8));
    // Taking the skipped bytes also empties the store, so a second call returns nothing.
    EXPECT_EQ(reader.TakeSkippedBytes(), "");
}

TEST(VirtualPrinterReader, FrameThatStopsHalfwayCanBeAbandoned) {
    vprinter::RequestReader reader;
    // Seven bytes reach just past the first command digit: the start byte, four LEN digits, SEQ
    // and one digit. AbandonFrame hands these back and ends the frame, so the next request is read
    // from its own start byte.
    EXPECT_TRUE(Feed(reader, kStatusRequest40.substr(0, 7)).empty());
    EXPECT_TRUE(reader.InsideFrame());
    EXPECT_EQ(reader.AbandonFrame(), kStatusRequest40.substr(0, 7));
    EXPECT_EQ(Feed(reader, kStatusRequest40), std::vector<Result>{Result::kFrame});
}

}  // namespace
}  // namespace vprinter_test

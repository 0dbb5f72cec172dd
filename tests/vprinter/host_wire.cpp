/*
 * Builds request frames and takes reply frames apart for the tests, using its own arithmetic for
 * numbers and checksums. RequestFrame puts the length and checksum into digit form through
 * Nibbles, and SplitReply reads them back through FromNibbles and recomputes the sum for
 * comparison. The functions share no state, so they can be called in any order.
 */
#include "host_wire.h"

#include <stdexcept>

namespace vprinter_test {

// Writes the highest digit first: 45 is 0x002D and becomes "002=".
std::string Nibbles(std::uint16_t value) {
    std::string out;
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(static_cast<char>(0x30 + ((value >> shift) & 0xF)));
    }
    return out;
}

// Digits above 9 are the bytes ":" to "?", so an ordinary hexadecimal "A" gives nullopt, as does
// any length but four.
std::optional<std::uint16_t> FromNibbles(std::string_view four) {
    if (four.size() != 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : four) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x30 || byte > 0x3F) {
            return std::nullopt;
        }
        value = value * 16 + (byte - 0x30);
    }
    return static_cast<std::uint16_t>(value);
}

std::uint16_t Checksum(std::string_view bytes) {
    unsigned sum = 0;
    for (const char c : bytes) {
        // The cast makes 0xFF add 255; where char is signed it would subtract one.
        sum += static_cast<unsigned char>(c);
    }
    return static_cast<std::uint16_t>(sum % 65536);
}

std::string RequestFrame(unsigned char seq, std::uint16_t command, std::string_view data) {
    // Ten bytes from LEN through ENQ besides the data, plus 32: an empty request gives 42, sent as
    // "002:".
    std::string covered = Nibbles(static_cast<std::uint16_t>(data.size() + 42));
    covered.push_back(static_cast<char>(seq));
    covered += Nibbles(command);
    covered += data;
    covered.push_back(kEnq);
    return std::string(1, kSoh) + covered + Nibbles(Checksum(covered)) + std::string(1, kEtx);
}

ReplyParts SplitReply(const std::string& frame) {
    if (frame.size() < 25) {
        throw std::invalid_argument("a reply frame has at least 25 bytes");
    }
    ReplyParts parts;
    parts.frame = frame;
    // The data length comes from the frame's size, not from LEN, so a reply with a wrong LEN still
    // splits. A 27-byte frame has n = 2 and its ENQ at offset 21.
    const std::size_t n = frame.size() - 25;
    parts.len = FromNibbles(std::string_view(frame).substr(1, 4));
    parts.seq = static_cast<unsigned char>(frame[5]);
    parts.cmd = frame.substr(6, 4);
    parts.data = frame.substr(10, n);
    parts.eot = frame[10 + n];
    parts.status = frame.substr(11 + n, 8);
    parts.enq = frame[19 + n];
    parts.bcc = FromNibbles(std::string_view(frame).substr(20 + n, 4));
    parts.etx = frame[24 + n];
    parts.computed_bcc = Checksum(std::string_view(frame).substr(1, 19 + n));
    return parts;
}

std::string Cp1251(std::string_view utf8) {
    // Enough of the code page for the tests: ASCII, А..я, Ё and ё.
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Only two-byte sequences are accepted; a cut-off one throws too.
        if (i + 1 >= utf8.size() || (lead & 0xE0) != 0xC0) {
            throw std::invalid_argument("test text outside the supported letters");
        }
        // "П" is D0 9F, which gives 0x41F and then 0xCF.
        const unsigned cp =
            ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        i += 2;
        if (cp >= 0x410 && cp <= 0x44F) {
            out.push_back(static_cast<char>(0xC0 + (cp - 0x410)));
        } else if (cp == 0x401) {
            out.push_back(static_cast<char>(0xA8));
        } else if (cp == 0x451) {
            out.push_back(static_cast<char>(0xB8));
        } else {
            throw std::invalid_argument("test text outside the supported letters");
        }
    }
    return out;
}

}  // namespace vprinter_test

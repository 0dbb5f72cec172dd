#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorin::journal {

// SHA-256 (FIPS 180-4), for naming a document in the journal without its text: a support person
// compares it with the digest of the document the till meant to print. Written here because no
// library of the build's systems offers it to all of Linux and both Windows targets alike.
class Sha256 {
public:
    Sha256();
    void Add(std::string_view bytes);
    std::array<uint8_t, 32> Finish();

private:
    void Compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t filled_ = 0;
    uint64_t length_ = 0;
};

// The digest of `bytes` in 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace quorin::journal

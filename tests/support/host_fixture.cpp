/*
 * Plays the host's side of the add-in interface for tests: an allocator that tracks its blocks,
 * and helpers that build and read variants. Each builder starts from a zeroed variant and sets the
 * type and the one matching value. String variants only point at their characters, which live in
 * storage the caller keeps.
 */
#include "support/host_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "common/unicode_text.h"

namespace quorin::testing {

// Blocks never given back are released here without failing the test; a test that cares about
// leaks has to look at the live count itself.
CountingMemoryManager::~CountingMemoryManager() {
    for (const void* block : liveBlocks_) std::free(const_cast<void*>(block));
}

bool CountingMemoryManager::AllocMemory(void** memory, unsigned long bytes) {
    if (throwOnAlloc_) throw std::runtime_error("host allocator failed");
    // The counter holds the requests still to be granted: after RefuseAfter(2) two succeed and the
    // third is refused, as are all later ones. A negative value never counts down, so nothing is
    // refused.
    if (refuseAfter_ == 0) return false;
    if (refuseAfter_ > 0) --refuseAfter_;
    // malloc(0) may return null, which would look like a refusal, so an empty request gets one
    // byte. The recorded size stays 0.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) return false;
    ++allocations_;
    lastSize_ = bytes;
    liveBlocks_.insert(block);
    *memory = block;
    return true;
}

void CountingMemoryManager::FreeMemory(void** memory) {
    if (memory == nullptr || *memory == nullptr) return;
    // Thrown before any bookkeeping, so the block still counts as live and the caller's pointer is
    // unchanged.
    if (throwOnFree_) throw std::runtime_error("host allocator failed to free");
    ++frees_;
    EXPECT_EQ(liveBlocks_.erase(*memory), 1u) << "freed a block the host never handed out";
    std::free(*memory);
    *memory = nullptr;
}

tVariant EmptyVariant() {
    tVariant variant;
    std::memset(&variant, 0, sizeof(variant));
    return variant;
}

tVariant StringVariant(std::u16string_view text, VariantStrings& storage) {
    // The copy in the deque owns the characters, and adding to the end of a deque does not move
    // earlier elements, so older variants stay valid. The storage must outlive the variant.
    storage.emplace_back(text);
    tVariant variant = EmptyVariant();
    variant.vt = VTYPE_PWSTR;
    variant.pwstrVal = reinterpret_cast<WCHAR_T*>(storage.back().data());
    variant.wstrLen = static_cast<uint32_t>(text.size());
    return variant;
}

tVariant Int32Variant(int32_t value) {
    tVariant variant = EmptyVariant();
    variant.vt = VTYPE_I4;
    variant.lVal = value;
    return variant;
}

tVariant Int16Variant(int16_t value) {
    tVariant variant = EmptyVariant();
    variant.vt = VTYPE_I2;
    variant.shortVal = value;
    return variant;
}

tVariant Int64Variant(int64_t value) {
    tVariant variant = EmptyVariant();
    variant.vt = VTYPE_I8;
    variant.llVal = value;
    return variant;
}

tVariant DoubleVariant(double value) {
    tVariant variant = EmptyVariant();
    variant.vt = VTYPE_R8;
    variant.dblVal = value;
    return variant;
}

tVariant BoolVariant(bool value) {
    tVariant variant = EmptyVariant();
    variant.vt = VTYPE_BOOL;
    variant.bVal = value;
    return variant;
}

std::u16string VariantText(const tVariant& variant) {
    EXPECT_EQ(variant.vt, VTYPE_PWSTR);
    // The expectation above records a failure but does not stop the test, so a wrong type has to
    // be turned away here before the pointer is read.
    if (variant.vt != VTYPE_PWSTR || variant.pwstrVal == nullptr) return {};
    // The length comes from the variant, not from a search for the terminator, so embedded zeros
    // are kept.
    std::u16string text(reinterpret_cast<const char16_t*>(variant.pwstrVal), variant.wstrLen);
    EXPECT_EQ(variant.pwstrVal[variant.wstrLen], 0) << "host strings end with a zero character";
    return text;
}

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8ForDisplay(text); }

}  // namespace quorin::testing

#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "addin/host_abi.h"

namespace quorin::testing {

// The host's allocator: counts what it hands out and what comes back, and can refuse.
class CountingMemoryManager final : public IMemoryManager {
public:
    ~CountingMemoryManager();
#if defined(_WIN32)
    void* HostDeletingDestructor(unsigned int) override { return this; }
#endif
    bool AllocMemory(void** memory, unsigned long bytes) override;
    void FreeMemory(void** memory) override;

    // The allocator refuses from the next `n`th request on (0: the next one).
    void RefuseAfter(int n) { refuseAfter_ = n; }
    void AcceptAll() { refuseAfter_ = -1; }
    // The allocator throws instead of answering, as a broken host might.
    void ThrowOnAlloc(bool enabled) { throwOnAlloc_ = enabled; }
    // FreeMemory throws and keeps the block.
    void ThrowOnFree(bool enabled) { throwOnFree_ = enabled; }

    size_t allocations() const { return allocations_; }
    size_t frees() const { return frees_; }
    size_t live() const { return liveBlocks_.size(); }
    unsigned long lastSize() const { return lastSize_; }
    bool Owns(const void* block) const { return liveBlocks_.count(block) != 0; }

private:
    std::set<const void*> liveBlocks_;
    size_t allocations_ = 0;
    size_t frees_ = 0;
    unsigned long lastSize_ = 0;
    int refuseAfter_ = -1;
    bool throwOnAlloc_ = false;
    bool throwOnFree_ = false;
};

// Keeps the characters of string arguments in place while more are added.
using VariantStrings = std::deque<std::u16string>;

// Host variants built and read the way the host does.
tVariant EmptyVariant();
tVariant StringVariant(std::u16string_view text, VariantStrings& storage);
tVariant Int32Variant(int32_t value);
tVariant Int16Variant(int16_t value);
tVariant Int64Variant(int64_t value);
tVariant DoubleVariant(double value);
tVariant BoolVariant(bool value);

// The string a variant holds (type 22), failing the test for any other type.
std::u16string VariantText(const tVariant& variant);

// Readable UTF-8 for failure output.
std::string Utf8(std::u16string_view text);

}  // namespace quorin::testing

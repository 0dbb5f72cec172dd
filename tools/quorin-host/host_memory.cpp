/*
 * Hands out malloc blocks and records each address in a set. Freeing looks the address up there
 * first, so a pointer the set does not hold is passed over.
 */
#include "host_memory.h"

#include <cstdlib>

namespace quorin::hostcli {

HostMemoryManager::~HostMemoryManager() {
    for (void* block : liveBlocks_) std::free(block);
}

bool QUORIN_HOST_SLOT HostMemoryManager::AllocMemory(void** memory, unsigned long bytes) {
    if (memory == nullptr) return false;
    // malloc(0) may return null, which would read as a failure here, so an empty request takes one
    // byte.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) return false;
    liveBlocks_.insert(block);
    *memory = block;
    return true;
}

void QUORIN_HOST_SLOT HostMemoryManager::FreeMemory(void** memory) {
    if (memory == nullptr || *memory == nullptr) return;
    Release(*memory);
    *memory = nullptr;
}

void HostMemoryManager::Release(const void* block) {
    auto found = liveBlocks_.find(const_cast<void*>(block));
    if (found == liveBlocks_.end()) return;
    std::free(*found);
    liveBlocks_.erase(found);
}

}  // namespace quorin::hostcli

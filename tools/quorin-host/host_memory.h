#pragma once

#include <unordered_set>

#include "addin/host_abi.h"

namespace quorin::hostcli {

// The host's allocator for strings the add-in hands over. It frees only blocks it gave out, and
// whatever the add-in leaves behind when the session ends.
class HostMemoryManager final : public IMemoryManager {
public:
    HostMemoryManager() = default;
    HostMemoryManager(const HostMemoryManager&) = delete;
    HostMemoryManager& operator=(const HostMemoryManager&) = delete;
#if defined(_WIN32)
    ~HostMemoryManager();
    void* QUORIN_HOST_DESTRUCTOR_SLOT HostDeletingDestructor(unsigned int) override { return this; }
#else
    ~HostMemoryManager() override;
#endif

    bool QUORIN_HOST_SLOT AllocMemory(void** memory, unsigned long bytes) override;
    void QUORIN_HOST_SLOT FreeMemory(void** memory) override;

    // The host's side: gives back a string the add-in handed over.
    void Release(const void* block);

private:
    std::unordered_set<void*> liveBlocks_;
};

}  // namespace quorin::hostcli

// The five functions the host resolves by name after loading the library.

#include <new>

#include "addin/add_in.h"
#include "addin/variant_values.h"
#include "line/line_opener.h"
#include "platform/text_compare.h"

#if defined(_WIN32)
#define QUORIN_EXPORT extern "C" __declspec(dllexport) QUORIN_HOST_EXPORT_CALL
#else
#define QUORIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
constexpr int32_t kAttachIsolated = 2;
constexpr int32_t kPlatformCapabilities = 3;
constexpr WCHAR_T kClassNames[] = {'Q', 'u', 'o', 'r', 'i', 'n', 'R', 'e', 'c', 'e', 'i',
                                   'p', 't', 'P', 'r', 'i', 'n', 't', 'e', 'r', 0};
// Twenty letters and the closing zero make 21 units. Only lengths are compared, so a change of
// spelling has to be made in both places.
static_assert(sizeof(kClassNames) / sizeof(WCHAR_T) == quorin::kComponentName.size() + 1);
}  // namespace

// Returns 1 with the new object stored, or 0 with the host's pointer left as it was. That pointer
// must be null on entry, so an object it already holds is not overwritten and lost.
QUORIN_EXPORT long GetClassObject(const WCHAR_T* name, IComponentBase** component) {
    if (component == nullptr || *component != nullptr || name == nullptr) return 0;
    if (!quorin::platform::EqualsIgnoreCaseOrdinal(quorin::HostText(name),
                                                   quorin::kComponentName)) {
        return 0;
    }
    quorin::AddIn* created = nullptr;
    try {
        // The nothrow form turns only a failed allocation of the object into null; what the
        // constructor throws is caught below, so no exception crosses into the host.
        created = new (std::nothrow) quorin::AddIn(&quorin::line::SystemLinkServices());
    } catch (...) {
        return 0;
    }
    if (created == nullptr) return 0;
    *component = created;
    return 1;
}

QUORIN_EXPORT long DestroyObject(IComponentBase** component) {
    if (component == nullptr || *component == nullptr) return -1;
    // Every object handed out is one of ours; it goes once no call runs in it.
    static_cast<quorin::AddIn*>(*component)->Destroy();
    *component = nullptr;
    // With the pointer cleared, a second call on the same variable returns -1 and destroys
    // nothing.
    return 0;
}

QUORIN_EXPORT const WCHAR_T* GetClassNames() { return kClassNames; }

QUORIN_EXPORT int32_t GetAttachType() { return kAttachIsolated; }

QUORIN_EXPORT int32_t SetPlatformCapabilities(int32_t) { return kPlatformCapabilities; }

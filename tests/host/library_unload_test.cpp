// The host loads and unloads the add-in library as it opens and closes its forms: after the last
// dlclose the library must be gone from the process, or every reload adds another copy.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "raw_host.h"

namespace rawhost {
namespace {

// Whether a file of the library is mapped into this process.
bool IsMapped(const std::string& realPath) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.size() >= realPath.size() &&
            line.compare(line.size() - realPath.size(), realPath.size(), realPath) == 0) {
            return true;
        }
    }
    return false;
}

template <typename Function>
Function Resolve(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

// One session of the host with the library: a component made, a setting refused (an exception
// thrown and caught inside the library), the component destroyed.
void UseLibrary(void* handle) {
    using GetClassObjectFn = HostLong (*)(const uint16_t*, void**);
    using DestroyObjectFn = HostLong (*)(void**);
    const auto create = Resolve<GetClassObjectFn>(handle, "GetClassObject");
    const auto destroy = Resolve<DestroyObjectFn>(handle, "DestroyObject");
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);

    void* component = nullptr;
    const std::u16string className = u"QuorinReceiptPrinter";
    ASSERT_EQ(create(Wide(className), &component), 1);
    MemoryManager memory;
    ASSERT_TRUE((CallSlot<bool, void*>(component, kInitDone, kSetMemManager, memory.object())));
    const std::u16string method = u"SetParameter", name = u"ComPort", value = u"7";
    const HostLong setParameter = CallSlot<HostLong, const uint16_t*>(component, kLanguageExtender,
                                                                      kFindMethod, Wide(method));
    std::vector<Variant> args = {StringArgument(name), StringArgument(value)};
    Variant result;
    ASSERT_TRUE((CallSlot<bool, HostLong, Variant*, Variant*, HostLong>(
        component, kLanguageExtender, kCallAsFunc, setParameter, &result, args.data(),
        static_cast<HostLong>(args.size()))));
    EXPECT_FALSE(result.boolean());
    EXPECT_EQ(destroy(&component), 0);
}

TEST(LibraryLifetime, LastCloseUnloadsTheLibraryEveryTime) {
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(QUORIN_ADDIN_PATH, resolved), nullptr);
    const std::string path = resolved;
    ASSERT_FALSE(IsMapped(path));
    for (int round = 0; round < 3; ++round) {
        void* handle = dlopen(QUORIN_ADDIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        UseLibrary(handle);
        EXPECT_TRUE(IsMapped(path));
        ASSERT_EQ(dlclose(handle), 0) << dlerror();
        void* stillLoaded = dlopen(QUORIN_ADDIN_PATH, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(stillLoaded, nullptr) << "round " << round << ": dlclose left the library loaded";
        if (stillLoaded != nullptr) dlclose(stillLoaded);
        EXPECT_FALSE(IsMapped(path)) << "round " << round << ": the library is still mapped";
    }
}

}  // namespace
}  // namespace rawhost

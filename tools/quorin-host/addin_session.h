#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "addin/host_abi.h"
#include "host_memory.h"
#include "host_words.h"

namespace quorin::hostcli {

// A fault on the host's side (library, exports, refused calls, files): the driver never got to
// say anything about it.
struct HostFailure {
    std::string message;
};

// What GetLastError reports after a failed method.
struct DriverFailure {
    int32_t code = 0;
    std::u16string message;
};

// The argument array of one call. Strings given in stay owned here; strings the add-in writes
// are read with AddInSession::TakeString.
class CallArguments {
public:
    explicit CallArguments(size_t count);
    void SetString(size_t index, std::u16string_view text);
    void SetBool(size_t index, bool value);
    tVariant& operator[](size_t index) { return variants_.at(index); }
    tVariant* data() { return variants_.empty() ? nullptr : variants_.data(); }
    long count() const { return static_cast<long>(variants_.size()); }

private:
    std::vector<tVariant> variants_;
    // A deque keeps every string where it is while more are added.
    std::deque<std::u16string> storage_;
};

// One attachment of the add-in, made and ended the way the platform does it: load the library,
// resolve its five exports, create the component, hand over the memory manager, initialise it,
// register its extension name; at the end Done, DestroyObject and unloading.
class AddInSession {
public:
    // An empty `languageCode` reports no language. Raises HostFailure, told in `words`.
    AddInSession(const std::string& libraryPath, const std::string& languageCode,
                 const Words& words);
    ~AddInSession();
    AddInSession(const AddInSession&) = delete;
    AddInSession& operator=(const AddInSession&) = delete;

    const std::u16string& classNames() const { return classNames_; }
    const std::u16string& extensionName() const { return extensionName_; }
    int32_t attachType() const { return attachType_; }
    long interfaceVersion() const { return interfaceVersion_; }

    long MethodCount();
    // Empty when the add-in gives no name.
    std::u16string MethodName(long index, long alias);
    long ParameterCount(long index);

    // Looks the method up by name and calls it with CallAsFunc. The result variant tells what the
    // method returned; raises HostFailure when the name is unknown or the call is refused.
    void Call(std::u16string_view method, CallArguments& arguments, tVariant& result);

    // Calls a method whose result is a boolean: true when it succeeded.
    bool CallForSuccess(std::u16string_view method, CallArguments& arguments);

    DriverFailure LastError();

    // The text of a string variant; memory the add-in allocated for it goes back to the host's
    // allocator, and the variant is left empty.
    std::u16string TakeString(tVariant& variant);

private:
    void Shutdown() noexcept;

    using GetClassObjectFn = long(QUORIN_HOST_EXPORT_CALL*)(const WCHAR_T*, IComponentBase**);
    using DestroyObjectFn = long(QUORIN_HOST_EXPORT_CALL*)(IComponentBase**);
    using GetClassNamesFn = const WCHAR_T*(QUORIN_HOST_EXPORT_CALL*)();
    using GetAttachTypeFn = AttachType(QUORIN_HOST_EXPORT_CALL*)();
    using SetPlatformCapabilitiesFn = AppCapabilities(QUORIN_HOST_EXPORT_CALL*)(AppCapabilities);

    const Words& words_;
    void* library_ = nullptr;
    GetClassObjectFn getClassObject_ = nullptr;
    DestroyObjectFn destroyObject_ = nullptr;
    HostMemoryManager memory_;
    IComponentBase* component_ = nullptr;
    std::u16string classNames_;
    std::u16string extensionName_;
    int32_t attachType_ = 0;
    long interfaceVersion_ = 0;
};

// A variant's value as a person reads it.
std::u16string DescribeVariant(const tVariant& variant);

}  // namespace quorin::hostcli

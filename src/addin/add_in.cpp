#include "addin/add_in.h"

#include <cstring>
#include <utility>

#include "addin/method_table.h"
#include "addin/variant_values.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "common/version.h"
#include "platform/text_compare.h"

namespace quorin {

namespace {
constexpr long kInterfaceVersion = 2000;

// For the slots that hand over a name: an allocator that throws counts as one that refuses, since
// no failure may leave a slot.
WCHAR_T* CopyNameToHost(IMemoryManager* memory, std::u16string_view name) noexcept {
    try {
        return CopyToHostMemory(memory, name);
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

AddIn::AddIn(line::LinkServices* links, platform::JournalFiles& files,
             journal::JournalFolder& journalFolder)
    : journal_(files, journalFolder),
      calls_(journal_),
      links_(links),
      journalledLinks_(links, journal_) {}

void AddIn::Destroy() {
    if (lock_.Condemn()) delete this;
}

// Runs `body` holding the lock, when the calling thread may take it (false when it may not), and
// deletes the component after it when the host destroyed it meanwhile from inside the call.
template <typename Body>
bool AddIn::UnderLock(Body&& body) noexcept {
    if (!lock_.Enter()) return false;
    body();
    // Nothing of the object may be touched once it is deleted here.
    if (lock_.Leave()) delete this;
    return true;
}

#if defined(_WIN32)
void* QUORIN_HOST_DESTRUCTOR_SLOT AddIn::HostDeletingDestructor(unsigned int flags) {
    if (flags & 1U) {
        delete this;
    } else {
        this->~AddIn();
    }
    return this;
}
#endif

AddIn::~AddIn() {
    // The printers close before the journal's last records are written.
    devices_.CloseAll();
}

bool QUORIN_HOST_SLOT AddIn::Init(void*) { return true; }

bool QUORIN_HOST_SLOT AddIn::setMemManager(void* memoryManager) {
    memory_ = static_cast<IMemoryManager*>(memoryManager);
    return memory_ != nullptr;
}

long QUORIN_HOST_SLOT AddIn::GetInfo() { return kInterfaceVersion; }

void QUORIN_HOST_SLOT AddIn::Done() {
    UnderLock([this] {
        devices_.CloseAll();
        journal_.Flush();
    });
}

bool QUORIN_HOST_SLOT AddIn::RegisterExtensionAs(WCHAR_T** extensionName) {
    if (extensionName == nullptr || memory_ == nullptr) return false;
    WCHAR_T* name = CopyNameToHost(memory_, kComponentName);
    if (name == nullptr) return false;
    *extensionName = name;
    return true;
}

long QUORIN_HOST_SLOT AddIn::GetNProps() { return 0; }
long QUORIN_HOST_SLOT AddIn::FindProp(const WCHAR_T*) { return -1; }
const WCHAR_T* QUORIN_HOST_SLOT AddIn::GetPropName(long, long) { return nullptr; }
bool QUORIN_HOST_SLOT AddIn::GetPropVal(long, tVariant*) { return false; }
bool QUORIN_HOST_SLOT AddIn::SetPropVal(long, tVariant*) { return false; }
bool QUORIN_HOST_SLOT AddIn::IsPropReadable(long) { return false; }
bool QUORIN_HOST_SLOT AddIn::IsPropWritable(long) { return false; }
long QUORIN_HOST_SLOT AddIn::GetNMethods() { return kMethodCount; }

long QUORIN_HOST_SLOT AddIn::FindMethod(const WCHAR_T* name) {
    if (name == nullptr) return -1;
    const long index = FindMethodIndex(HostText(name));
    calls_.NoteLookup(index, HostText(name));
    return index;
}

const WCHAR_T* QUORIN_HOST_SLOT AddIn::GetMethodName(long index, long alias) {
    const MethodRow* row = FindMethodRow(index);
    if (row == nullptr || static_cast<unsigned long>(alias) > 1) return nullptr;
    return CopyNameToHost(memory_, alias == 0 ? row->englishName : row->russianName);
}

long QUORIN_HOST_SLOT AddIn::GetNParams(long index) {
    const MethodRow* row = FindMethodRow(index);
    return row == nullptr ? 0 : row->parameterCount;
}

bool QUORIN_HOST_SLOT AddIn::GetParamDefValue(long, long, tVariant*) { return false; }

bool QUORIN_HOST_SLOT AddIn::HasRetVal(long index) { return FindMethodRow(index) != nullptr; }

bool QUORIN_HOST_SLOT AddIn::CallAsProc(long index, tVariant* parameters, long count) {
    tVariant result;
    std::memset(&result, 0, sizeof(result));
    IMemoryManager* allocator = nullptr;
    const bool accepted = Call(index, &result, parameters, count, allocator);
    // The host may have destroyed the component inside that call: from here on only what the
    // call handed back is used.
    if (result.vt == VTYPE_PWSTR && result.pwstrVal != nullptr && allocator != nullptr) {
        void* block = result.pwstrVal;
        // The host never sees this string; a FreeMemory that throws costs it the block, no more.
        try {
            allocator->FreeMemory(&block);
        } catch (...) {
        }
    }
    return accepted;
}

bool QUORIN_HOST_SLOT AddIn::CallAsFunc(long index, tVariant* result, tVariant* parameters,
                                        long count) {
    IMemoryManager* allocator = nullptr;
    return Call(index, result, parameters, count, allocator);
}

bool AddIn::Call(long index, tVariant* result, tVariant* parameters, long count,
                 IMemoryManager*& allocator) {
    const MethodRow* row = FindMethodRow(index);
    if (result == nullptr || row == nullptr || count != row->parameterCount ||
        (count > 0 && parameters == nullptr)) {
        return false;
    }
    return UnderLock([&] {
        // One manager for the whole call, so that a string is freed by the one that gave it.
        allocator = memory_;
        // Switching the journal on or off takes effect at the next Open, without a restart.
        if (index == kOpenMethod) journal_.ReadSettings();
        calls_.Began(index, parameters);
        SetVariantBool(*result, false);
        try {
            RunMethod(index, *result, parameters, allocator);
        } catch (const DriverError& error) {
            RecordFailure(error.code(), error.message());
        } catch (...) {
            RecordFailure(DriverError::kDriverFault, messages::kInternalError);
        }
        calls_.Ended(index, *result, parameters, lastErrorCode_, lastErrorMessage_);
    });
}

void AddIn::RunMethod(long index, tVariant& result, tVariant* parameters, IMemoryManager* memory) {
    if (index == kGetLastErrorMethod) {
        SetVariantString(memory, parameters[0], lastErrorMessage_);
        SetVariantInt32(result, lastErrorCode_);
        return;
    }
    if (index == kGetVersionMethod) {
        SetVariantString(memory, result, kVersion);
        return;
    }
    lastErrorCode_ = 0;
    lastErrorMessage_.clear();
    const MethodRow* row = FindMethodRow(index);
    if (row->run == nullptr) throw DriverError(messages::kUnknownMethod);
    MethodCall call{
        memory,    settings_, devices_, russian_, links_ != nullptr ? &journalledLinks_ : nullptr,
        parameters};
    row->run(call);
    SetVariantBool(result, true);
}

void AddIn::RecordFailure(int32_t code, std::u16string_view message) noexcept {
    lastErrorCode_ = code;
    try {
        lastErrorMessage_.assign(message);
    } catch (...) {
        lastErrorMessage_.clear();
    }
}

void QUORIN_HOST_SLOT AddIn::SetLocale(const WCHAR_T* locale) { ApplyLanguageCode(locale); }

void QUORIN_HOST_SLOT AddIn::SetUserInterfaceLanguageCode(const WCHAR_T* languageCode) {
    ApplyLanguageCode(languageCode);
}

void AddIn::ApplyLanguageCode(const WCHAR_T* code) {
    if (code == nullptr || code[0] == 0) return;
    UnderLock([&] {
        if (code[1] == 0) {
            russian_ = false;
            return;
        }
        const std::u16string_view firstTwo(reinterpret_cast<const char16_t*>(code), 2);
        russian_ = platform::EqualsIgnoreCaseOrdinal(firstTwo, u"ru");
    });
}

}  // namespace quorin

#pragma once

#include <cstdint>
#include <string>

#include "addin/call_journal.h"
#include "addin/component_lock.h"
#include "addin/device_table.h"
#include "addin/host_abi.h"
#include "journal/component_journal.h"
#include "line/journalling_line.h"
#include "line/line_opener.h"
#include "settings/driver_settings.h"

namespace quorin {

constexpr std::u16string_view kComponentName = u"QuorinReceiptPrinter";

// The component object the host creates per attachment. No failure leaves any of its slots. A slot
// that takes the lock, entered again on the thread that holds it, does nothing (a call returns
// false).
class AddIn final : public IComponentBase {
public:
    // `files` and `journalFolder` keep the component's journal; tests hand in a disk of their own.
    explicit AddIn(line::LinkServices* links,
                   platform::JournalFiles& files = platform::SystemJournalFiles(),
                   journal::JournalFolder& journalFolder = journal::ProcessJournalFolder());
    AddIn(const AddIn&) = delete;
    AddIn& operator=(const AddIn&) = delete;

    // What the host's DestroyObject does: the object is deleted once no call runs in it. A call
    // in progress on another thread is waited for; when the host destroys the component from
    // inside a call on this thread (from its allocator), that call ends as it would have and the
    // object goes as it returns. Calls that wait for the lock meanwhile are refused.
    void Destroy();
#if defined(_WIN32)
    ~AddIn();
    void* QUORIN_HOST_DESTRUCTOR_SLOT HostDeletingDestructor(unsigned int flags) override;
#else
    ~AddIn() override;
#endif

    // IInitDoneBase
    bool QUORIN_HOST_SLOT Init(void* connection) override;
    bool QUORIN_HOST_SLOT setMemManager(void* memoryManager) override;
    long QUORIN_HOST_SLOT GetInfo() override;
    void QUORIN_HOST_SLOT Done() override;

    // ILanguageExtenderBase
    bool QUORIN_HOST_SLOT RegisterExtensionAs(WCHAR_T** extensionName) override;
    long QUORIN_HOST_SLOT GetNProps() override;
    long QUORIN_HOST_SLOT FindProp(const WCHAR_T* name) override;
    const WCHAR_T* QUORIN_HOST_SLOT GetPropName(long index, long alias) override;
    bool QUORIN_HOST_SLOT GetPropVal(long index, tVariant* value) override;
    bool QUORIN_HOST_SLOT SetPropVal(long index, tVariant* value) override;
    bool QUORIN_HOST_SLOT IsPropReadable(long index) override;
    bool QUORIN_HOST_SLOT IsPropWritable(long index) override;
    long QUORIN_HOST_SLOT GetNMethods() override;
    long QUORIN_HOST_SLOT FindMethod(const WCHAR_T* name) override;
    const WCHAR_T* QUORIN_HOST_SLOT GetMethodName(long index, long alias) override;
    long QUORIN_HOST_SLOT GetNParams(long index) override;
    bool QUORIN_HOST_SLOT GetParamDefValue(long method, long parameter, tVariant* value) override;
    bool QUORIN_HOST_SLOT HasRetVal(long index) override;
    bool QUORIN_HOST_SLOT CallAsProc(long index, tVariant* parameters, long count) override;
    bool QUORIN_HOST_SLOT CallAsFunc(long index, tVariant* result, tVariant* parameters,
                                     long count) override;

    // LocaleBase
    void QUORIN_HOST_SLOT SetLocale(const WCHAR_T* locale) override;

    // UserLanguageBase
    void QUORIN_HOST_SLOT SetUserInterfaceLanguageCode(const WCHAR_T* languageCode) override;

private:
    // CallAsFunc, telling which memory manager the call's strings came from.
    bool Call(long index, tVariant* result, tVariant* parameters, long count,
              IMemoryManager*& allocator);
    template <typename Body>
    bool UnderLock(Body&& body) noexcept;
    void ApplyLanguageCode(const WCHAR_T* code);
    void RunMethod(long index, tVariant& result, tVariant* parameters, IMemoryManager* memory);
    void RecordFailure(int32_t code, std::u16string_view message) noexcept;

    IMemoryManager* memory_ = nullptr;
    ComponentLock lock_;
    // Before the devices: closing a printer still has a journal to tell.
    journal::ComponentJournal journal_;
    CallJournal calls_;
    DriverSettings settings_;
    DeviceTable devices_;
    std::u16string lastErrorMessage_;
    int32_t lastErrorCode_ = 0;
    bool russian_ = true;
    line::LinkServices* links_;
    line::JournallingLinkServices journalledLinks_;
};

}  // namespace quorin

#pragma once

// Our own declarations of the host's add-in interfaces, written from the host's binary layout.
// The host reaches the component only through these virtual tables, so slot order and record
// sizes are the contract; the static asserts below and the raw-slot tests guard them.

#include <cstddef>
#include <cstdint>
#include <ctime>

#if defined(_WIN32)
using WCHAR_T = wchar_t;
#else
using WCHAR_T = char16_t;
#endif
static_assert(sizeof(WCHAR_T) == 2, "host strings are UTF-16");

using TYPEVAR = uint16_t;

enum VariantType : TYPEVAR {
    VTYPE_EMPTY = 0,
    VTYPE_NULL = 1,
    VTYPE_I2 = 2,
    VTYPE_I4 = 3,
    VTYPE_R8 = 5,
    VTYPE_BOOL = 11,
    VTYPE_I8 = 17,
    VTYPE_PWSTR = 22,
};

struct HostGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

#pragma pack(push, 8)
struct tVariant {
    union {
        int16_t shortVal;
        int32_t lVal;
        double dblVal;
        bool bVal;
        int64_t llVal;
        __extension__ struct {
            WCHAR_T* pwstrVal;
            uint32_t wstrLen;
        };
        struct tm tmVal;
        HostGuid guidVal;
        __extension__ struct {
            void* pInterfaceVal;
            HostGuid interfaceId;
        };
    };
    uint32_t cbElements;
    TYPEVAR vt;
};
#pragma pack(pop)

#if defined(_WIN32)
static_assert(sizeof(tVariant) == 48, "host variant record is 48 bytes on Windows");
static_assert(offsetof(tVariant, cbElements) == 40);
static_assert(offsetof(tVariant, vt) == 44);
static_assert(alignof(tVariant) == 8);
#elif defined(__i386__)
// i386 Linux: struct tm is 44 bytes, and doubles and 64-bit integers are aligned to 4 inside
// structures, so the records of an argument array lie 52 bytes apart.
static_assert(sizeof(tVariant) == 52, "host variant record is 52 bytes on Linux i386");
static_assert(offsetof(tVariant, cbElements) == 44);
static_assert(offsetof(tVariant, vt) == 48);
static_assert(alignof(tVariant) == 4);
#elif defined(__x86_64__)
static_assert(sizeof(tVariant) == 64, "host variant record is 64 bytes on Linux x86-64");
static_assert(offsetof(tVariant, cbElements) == 56);
static_assert(offsetof(tVariant, vt) == 60);
static_assert(alignof(tVariant) == 8);
#elif defined(__aarch64__)
// AArch64 Linux is LP64 as x86-64 is, with the same 56-byte struct tm.
static_assert(sizeof(tVariant) == 64, "host variant record is 64 bytes on Linux AArch64");
static_assert(offsetof(tVariant, cbElements) == 56);
static_assert(offsetof(tVariant, vt) == 60);
static_assert(alignof(tVariant) == 8);
#else
#error "the host's variant record is not known for this target"
#endif
static_assert(offsetof(tVariant, pwstrVal) == 0);
// The string's length follows its pointer: offset 8 on 64-bit builds, 4 on 32-bit ones.
static_assert(offsetof(tVariant, wstrLen) == sizeof(void*));

// The host's calling conventions. 32-bit Windows passes every slot argument on the stack and
// has the callee pop them (stdcall), except the destructor slot, an ordinary member function
// (thiscall); the exports are cdecl. Elsewhere there is one convention and these say nothing.
#if defined(_WIN32) && defined(__i386__)
#define QUORIN_HOST_SLOT __attribute__((stdcall))
#define QUORIN_HOST_DESTRUCTOR_SLOT __attribute__((thiscall))
#define QUORIN_HOST_EXPORT_CALL __attribute__((cdecl))
#else
#define QUORIN_HOST_SLOT
#define QUORIN_HOST_DESTRUCTOR_SLOT
#define QUORIN_HOST_EXPORT_CALL
#endif

// The host's virtual destructor slot. MSVC gives a virtual destructor ONE slot, the deleting
// destructor; GCC gives it two. A MinGW build therefore declares no destructor in the interfaces
// and puts one slot with the deleting destructor's signature first instead.
#if defined(_WIN32)
#define QUORIN_HOST_INTERFACE_DESTRUCTOR(Interface) \
public:                                             \
    virtual void* QUORIN_HOST_DESTRUCTOR_SLOT HostDeletingDestructor(unsigned int flags) = 0;
#else
#define QUORIN_HOST_INTERFACE_DESTRUCTOR(Interface) \
public:                                             \
    virtual ~Interface() = default;
#endif

class IMemoryManager {
    QUORIN_HOST_INTERFACE_DESTRUCTOR(IMemoryManager)
    virtual bool QUORIN_HOST_SLOT AllocMemory(void** memory, unsigned long bytes) = 0;
    virtual void QUORIN_HOST_SLOT FreeMemory(void** memory) = 0;
};

class IInitDoneBase {
    QUORIN_HOST_INTERFACE_DESTRUCTOR(IInitDoneBase)
    virtual bool QUORIN_HOST_SLOT Init(void* connection) = 0;
    virtual bool QUORIN_HOST_SLOT setMemManager(void* memoryManager) = 0;
    virtual long QUORIN_HOST_SLOT GetInfo() = 0;
    virtual void QUORIN_HOST_SLOT Done() = 0;
};

class ILanguageExtenderBase {
    QUORIN_HOST_INTERFACE_DESTRUCTOR(ILanguageExtenderBase)
    virtual bool QUORIN_HOST_SLOT RegisterExtensionAs(WCHAR_T** extensionName) = 0;
    virtual long QUORIN_HOST_SLOT GetNProps() = 0;
    virtual long QUORIN_HOST_SLOT FindProp(const WCHAR_T* name) = 0;
    virtual const WCHAR_T* QUORIN_HOST_SLOT GetPropName(long index, long alias) = 0;
    virtual bool QUORIN_HOST_SLOT GetPropVal(long index, tVariant* value) = 0;
    virtual bool QUORIN_HOST_SLOT SetPropVal(long index, tVariant* value) = 0;
    virtual bool QUORIN_HOST_SLOT IsPropReadable(long index) = 0;
    virtual bool QUORIN_HOST_SLOT IsPropWritable(long index) = 0;
    virtual long QUORIN_HOST_SLOT GetNMethods() = 0;
    virtual long QUORIN_HOST_SLOT FindMethod(const WCHAR_T* name) = 0;
    virtual const WCHAR_T* QUORIN_HOST_SLOT GetMethodName(long index, long alias) = 0;
    virtual long QUORIN_HOST_SLOT GetNParams(long index) = 0;
    virtual bool QUORIN_HOST_SLOT GetParamDefValue(long method, long parameter,
                                                   tVariant* value) = 0;
    virtual bool QUORIN_HOST_SLOT HasRetVal(long index) = 0;
    virtual bool QUORIN_HOST_SLOT CallAsProc(long index, tVariant* parameters, long count) = 0;
    virtual bool QUORIN_HOST_SLOT CallAsFunc(long index, tVariant* result, tVariant* parameters,
                                             long count) = 0;
};

class LocaleBase {
    QUORIN_HOST_INTERFACE_DESTRUCTOR(LocaleBase)
    virtual void QUORIN_HOST_SLOT SetLocale(const WCHAR_T* locale) = 0;
};

class UserLanguageBase {
    QUORIN_HOST_INTERFACE_DESTRUCTOR(UserLanguageBase)
    virtual void QUORIN_HOST_SLOT SetUserInterfaceLanguageCode(const WCHAR_T* languageCode) = 0;
};

class IComponentBase : public IInitDoneBase,
                       public ILanguageExtenderBase,
                       public LocaleBase,
                       public UserLanguageBase {};

enum AppCapabilities : int32_t { eAppCapabilitiesInvalid = -1, eAppCapabilities1 = 1 };
enum AttachType : int32_t { eCanAttachNotIsolated = 1, eCanAttachIsolated, eCanAttachAny };

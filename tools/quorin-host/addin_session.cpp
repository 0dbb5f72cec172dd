/*
 * Loads an add-in library, creates its component and drives it the way the host platform would.
 * The constructor does the whole attachment, and a failed step throws HostFailure after undoing
 * what was already done, so a session that exists has a live component and a registered extension.
 * Calls go out by method name through Call, on which CallForSuccess and LastError are built. Text
 * crosses the boundary as WCHAR_T pointers: strings passed in stay owned by this side, while
 * strings the add-in allocates are copied and then released through the memory manager the session
 * handed it.
 */
#include "addin_session.h"

#include <cstring>

#include "host_system.h"
#include "host_text.h"
#include "system_reason.h"

namespace quorin::hostcli {

namespace {

// The pointer belongs to `text` and holds only while that string lives unchanged, so callers keep
// a named string across the call. The cast relies on WCHAR_T being a 16-bit unit like char16_t.
const WCHAR_T* HostString(const std::u16string& text) {
    return reinterpret_cast<const WCHAR_T*>(text.c_str());
}

// Reads up to the terminating zero, so it suits only names that come without a length; TakeString
// goes by the stored length instead.
std::u16string FromHost(const WCHAR_T* text) {
    if (text == nullptr) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

tVariant EmptyVariant() {
    tVariant variant;
    std::memset(&variant, 0, sizeof(variant));
    variant.vt = VTYPE_EMPTY;
    return variant;
}

// Widens char by char, which is right for ASCII only: a multi-byte UTF-8 letter would come out as
// several wrong units.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

CallArguments::CallArguments(size_t count) : variants_(count, EmptyVariant()) {}

// The variant points into storage_, so the text must live as long as this object. Setting the same
// index again leaves the earlier string in storage_ until then.
void CallArguments::SetString(size_t index, std::u16string_view text) {
    tVariant& variant = variants_.at(index);
    storage_.emplace_back(text);
    variant = EmptyVariant();
    variant.pwstrVal = const_cast<WCHAR_T*>(HostString(storage_.back()));
    variant.wstrLen = static_cast<uint32_t>(text.size());
    variant.vt = VTYPE_PWSTR;
}

void CallArguments::SetBool(size_t index, bool value) {
    tVariant& variant = variants_.at(index);
    variant = EmptyVariant();
    variant.bVal = value;
    variant.vt = VTYPE_BOOL;
}

AddInSession::AddInSession(const std::string& libraryPath, const std::string& languageCode,
                           const Words& words)
    : words_(words) {
    try {
        SystemRefusal refusal;
        library_ = OpenSharedLibrary(libraryPath, refusal);
        if (library_ == nullptr) {
            throw HostFailure{
                Fill(words_.cannotLoadLibrary, {libraryPath, SystemReason(refusal, words_)})};
        }
        // Throws at the first missing export, so the pointers below are never null. destroyObject_
        // is thus known before a component exists, and Shutdown can rely on it.
        auto resolve = [&](const char* name) {
            void* address = FindExport(library_, name);
            if (address == nullptr) {
                throw HostFailure{Fill(words_.notTheAddIn, {libraryPath, name})};
            }
            return address;
        };
        getClassObject_ = reinterpret_cast<GetClassObjectFn>(resolve("GetClassObject"));
        destroyObject_ = reinterpret_cast<DestroyObjectFn>(resolve("DestroyObject"));
        auto getClassNames = reinterpret_cast<GetClassNamesFn>(resolve("GetClassNames"));
        auto getAttachType = reinterpret_cast<GetAttachTypeFn>(resolve("GetAttachType"));
        auto setPlatformCapabilities =
            reinterpret_cast<SetPlatformCapabilitiesFn>(resolve("SetPlatformCapabilities"));

        setPlatformCapabilities(eAppCapabilities1);
        attachType_ = getAttachType();
        // With "A|B" this gives "A"; without a separator find returns npos and the whole string is
        // taken.
        classNames_ = FromHost(getClassNames());
        // The export may list several classes separated by '|'; the first is ours.
        const std::u16string className = classNames_.substr(0, classNames_.find(u'|'));
        if (className.empty()) throw HostFailure{std::string(words_.noComponentClass)};
        if (getClassObject_(HostString(className), &component_) == 0 || component_ == nullptr) {
            // Cleared even if the add-in wrote a pointer while reporting failure, so that Shutdown
            // does not call Done on it.
            component_ = nullptr;
            throw HostFailure{Fill(words_.componentNotCreated, {EncodeUtf8(className)})};
        }
        if (!component_->setMemManager(&memory_)) {
            throw HostFailure{std::string(words_.memoryManagerRefused)};
        }
        if (!component_->Init(nullptr)) throw HostFailure{std::string(words_.initRefused)};
        interfaceVersion_ = component_->GetInfo();
        WCHAR_T* name = nullptr;
        auto* extender = static_cast<ILanguageExtenderBase*>(component_);
        if (!extender->RegisterExtensionAs(&name) || name == nullptr) {
            throw HostFailure{std::string(words_.noExtensionName)};
        }
        extensionName_ = FromHost(name);
        // The name is the add-in's allocation; it goes back only after FromHost has copied it.
        memory_.Release(name);
        if (!languageCode.empty()) {
            size_t badOffset = 0;
            const auto decoded = DecodeUtf8(languageCode, badOffset);
            if (!decoded) throw HostFailure{std::string(words_.languageNotUtf8)};
            const std::u16string code = *decoded;
            static_cast<LocaleBase*>(component_)->SetLocale(HostString(code));
            static_cast<UserLanguageBase*>(component_)
                ->SetUserInterfaceLanguageCode(HostString(code));
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the component and the library have
        // to be given up here.
        Shutdown();
        throw;
    }
}

AddInSession::~AddInSession() { Shutdown(); }

// Also handles a half-built session: each part is skipped when null and nulled once ended, so a
// second call does nothing.
void AddInSession::Shutdown() noexcept {
    if (component_ != nullptr) {
        // Done closes every printer still open before the object goes.
        component_->Done();
        destroyObject_(&component_);
        component_ = nullptr;
    }
    // Unloaded last, because the code behind Done and DestroyObject lives in the library.
    if (library_ != nullptr) {
        CloseSharedLibrary(library_);
        library_ = nullptr;
    }
}

long AddInSession::MethodCount() {
    return static_cast<ILanguageExtenderBase*>(component_)->GetNMethods();
}

std::u16string AddInSession::MethodName(long index, long alias) {
    const WCHAR_T* name =
        static_cast<ILanguageExtenderBase*>(component_)->GetMethodName(index, alias);
    std::u16string text = FromHost(name);
    memory_.Release(name);
    return text;
}

long AddInSession::ParameterCount(long index) {
    return static_cast<ILanguageExtenderBase*>(component_)->GetNParams(index);
}

// `result` is overwritten without releasing what it held, so a string from an earlier call must be
// taken out first. An empty argument list goes over as a null array with count 0.
void AddInSession::Call(std::u16string_view method, CallArguments& arguments, tVariant& result) {
    auto* extender = static_cast<ILanguageExtenderBase*>(component_);
    const std::u16string name(method);
    const long index = extender->FindMethod(HostString(name));
    if (index < 0) throw HostFailure{Fill(words_.noSuchMethod, {EncodeUtf8(method)})};
    result = EmptyVariant();
    if (!extender->CallAsFunc(index, &result, arguments.data(), arguments.count())) {
        throw HostFailure{
            Fill(words_.callRefused, {EncodeUtf8(method), std::to_string(arguments.count())})};
    }
}

bool AddInSession::CallForSuccess(std::u16string_view method, CallArguments& arguments) {
    tVariant result;
    Call(method, arguments, result);
    // bVal means something only under VTYPE_BOOL; another type is a host-side fault, not a false
    // result.
    if (result.vt != VTYPE_BOOL) {
        throw HostFailure{
            Fill(words_.notBoolean, {EncodeUtf8(method), EncodeUtf8(DescribeVariant(result))})};
    }
    return result.bVal;
}

DriverFailure AddInSession::LastError() {
    CallArguments arguments(1);
    tVariant result;
    Call(u"GetLastError", arguments, result);
    DriverFailure failure;
    // Taken before the result type is checked, so the message memory is returned even when the
    // check throws.
    failure.message = TakeString(arguments[0]);
    if (result.vt != VTYPE_I4) {
        throw HostFailure{Fill(words_.notErrorCode, {EncodeUtf8(DescribeVariant(result))})};
    }
    failure.code = result.lVal;
    return failure;
}

// Only for strings the add-in allocated: one set by SetString points into storage_ and must not
// reach Release. Emptying the variant makes a second call return an empty text instead of
// releasing twice.
std::u16string AddInSession::TakeString(tVariant& variant) {
    if (variant.vt != VTYPE_PWSTR || variant.pwstrVal == nullptr) return {};
    std::u16string text(reinterpret_cast<const char16_t*>(variant.pwstrVal), variant.wstrLen);
    memory_.Release(variant.pwstrVal);
    variant = EmptyVariant();
    return text;
}

// Only reads the variant and releases nothing. Strings come out in quotes, a null one as a bare
// pair, and a double of 1.5 as 1.500000.
std::u16string DescribeVariant(const tVariant& variant) {
    auto decimal = [](long long value) { return Ascii(std::to_string(value)); };
    switch (variant.vt) {
        case VTYPE_EMPTY:
            return u"(empty)";
        case VTYPE_NULL:
            return u"(null)";
        case VTYPE_I2:
            return decimal(variant.shortVal);
        case VTYPE_I4:
            return decimal(variant.lVal);
        case VTYPE_I8:
            return decimal(variant.llVal);
        case VTYPE_R8:
            return Ascii(std::to_string(variant.dblVal));
        case VTYPE_BOOL:
            return variant.bVal ? u"true" : u"false";
        case VTYPE_PWSTR:
            if (variant.pwstrVal == nullptr) return u"\"\"";
            return u"\"" +
                   std::u16string(reinterpret_cast<const char16_t*>(variant.pwstrVal),
                                  variant.wstrLen) +
                   u"\"";
        default:
            return u"(value of type " + decimal(variant.vt) + u")";
    }
}

}  // namespace quorin::hostcli

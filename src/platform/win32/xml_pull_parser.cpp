#include "platform/xml_pull_parser.h"

#include <objidl.h>
#include <windows.h>
#include <xmllite.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/win32/system_library.h"
#include "platform/xml_declaration.h"

namespace quorin::platform {

namespace {

// MinGW ships no import library for xmllite.dll, and the memory stream is exported by SHLWAPI
// under an ordinal, so both are resolved at run time.
using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
using CreateReaderInputFunction = HRESULT(WINAPI*)(IUnknown*, IMalloc*, LPCWSTR, BOOL, LPCWSTR,
                                                   IXmlReaderInput**);
using CreateMemoryStreamFunction = IStream*(WINAPI*)(const BYTE*, UINT);
constexpr WORD kMemoryStreamOrdinal = 12;

// A Windows error code as a result of the parser's kind, quoted in the read-error message; a call
// that failed without setting one is a plain failure.
int32_t WindowsErrorResult(DWORD error) {
    return error == ERROR_SUCCESS ? static_cast<int32_t>(E_FAIL)
                                  : static_cast<int32_t>(HRESULT_FROM_WIN32(error));
}

int32_t LastErrorResult() { return WindowsErrorResult(GetLastError()); }

// The host's text as UTF-8, strictly: the reader has already refused unpaired surrogates.
int32_t ConvertToUtf8(std::u16string_view text, std::string& utf8) {
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0,
                                          nullptr, nullptr);
    if (bytes <= 0) return LastErrorResult();
    utf8.resize(static_cast<size_t>(bytes));
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, utf8.data(), bytes,
                            nullptr, nullptr) != bytes) {
        return LastErrorResult();
    }
    return kXmlOk;
}

class XmlLitePullParser final : public XmlPullParser {
public:
    ~XmlLitePullParser() override {
        // The reader holds the stream, and both run code of the libraries: release in this order.
        if (reader_ != nullptr) reader_->Release();
        if (input_ != nullptr) input_->Release();
        if (stream_ != nullptr) stream_->Release();
        if (xmlLite_ != nullptr) FreeLibrary(xmlLite_);
        if (shlwapi_ != nullptr) FreeLibrary(shlwapi_);
    }

    int32_t Open(std::u16string_view text) {
        const SystemLibrary shlwapi = LoadSystemLibrary(L"shlwapi.dll");
        shlwapi_ = shlwapi.module;
        if (shlwapi_ == nullptr) return WindowsErrorResult(shlwapi.error);
        auto createStream = reinterpret_cast<CreateMemoryStreamFunction>(reinterpret_cast<void*>(
            GetProcAddress(shlwapi_, MAKEINTRESOURCEA(kMemoryStreamOrdinal))));
        if (createStream == nullptr) return LastErrorResult();

        const SystemLibrary xmlLite = LoadSystemLibrary(L"xmllite.dll");
        xmlLite_ = xmlLite.module;
        if (xmlLite_ == nullptr) return WindowsErrorResult(xmlLite.error);
        auto createReader = reinterpret_cast<CreateXmlReaderFunction>(
            reinterpret_cast<void*>(GetProcAddress(xmlLite_, "CreateXmlReader")));
        if (createReader == nullptr) return LastErrorResult();
        auto createInput = reinterpret_cast<CreateReaderInputFunction>(reinterpret_cast<void*>(
            GetProcAddress(xmlLite_, "CreateXmlReaderInputWithEncodingName")));
        if (createInput == nullptr) return LastErrorResult();

        // The reader is handed UTF-8 (it mishandles large UTF-16 input under Wine), and an
        // encoding named in the XML declaration is blanked out: the text is the host's Unicode,
        // and a declaration naming another encoding must neither switch the decoder nor make the
        // reader refuse the text as inconsistent.
        std::string utf8;
        const int32_t converted = ConvertToUtf8(text, utf8);
        if (converted < 0) return converted;
        if (const std::optional<TextSpan> encoding = FindEncodingDeclaration(utf8)) {
            std::fill_n(utf8.begin() + static_cast<std::ptrdiff_t>(encoding->start),
                        encoding->length, ' ');
        }
        // The stream copies the bytes, so the conversion may go once the parser is set up.
        stream_ = createStream(reinterpret_cast<const BYTE*>(utf8.data()),
                               static_cast<UINT>(utf8.size()));
        if (stream_ == nullptr) return static_cast<int32_t>(E_OUTOFMEMORY);

        HRESULT result =
            createReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader_), nullptr);
        if (FAILED(result)) return static_cast<int32_t>(result);
        result = reader_->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
        if (FAILED(result)) return static_cast<int32_t>(result);
        result = reader_->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxElementDepth);
        if (FAILED(result)) return static_cast<int32_t>(result);
        // The bytes are UTF-8 of our own making, so the encoding is forced as well.
        result = createInput(stream_, nullptr, L"utf-8", FALSE, nullptr, &input_);
        if (FAILED(result)) return static_cast<int32_t>(result);
        return static_cast<int32_t>(reader_->SetInput(input_));
    }

    int32_t Read(XmlNodeKind& kind) override {
        XmlNodeType type = XmlNodeType_None;
        const HRESULT result = reader_->Read(&type);
        if (result != S_OK) return result == S_FALSE ? kXmlFalse : static_cast<int32_t>(result);
        switch (type) {
            case XmlNodeType_Element:
                kind = XmlNodeKind::Element;
                break;
            case XmlNodeType_Text:
                kind = XmlNodeKind::Text;
                break;
            case XmlNodeType_CDATA:
                kind = XmlNodeKind::CData;
                break;
            default:
                kind = XmlNodeKind::Other;
                break;
        }
        return kXmlOk;
    }

    int32_t GetLocalName(std::u16string_view& name) override {
        const wchar_t* text = nullptr;
        UINT length = 0;
        const HRESULT result = reader_->GetLocalName(&text, &length);
        if (FAILED(result)) return static_cast<int32_t>(result);
        name = std::u16string_view(reinterpret_cast<const char16_t*>(text), length);
        return kXmlOk;
    }

    int32_t GetDepth(uint32_t& depth) override {
        UINT value = 0;
        const HRESULT result = reader_->GetDepth(&value);
        if (FAILED(result)) return static_cast<int32_t>(result);
        depth = value;
        return kXmlOk;
    }

    int32_t FindAttribute(std::u16string_view localName, std::u16string_view& value) override {
        const std::wstring name(localName.begin(), localName.end());
        HRESULT result = reader_->MoveToAttributeByName(name.c_str(), nullptr);
        if (FAILED(result)) return static_cast<int32_t>(result);
        if (result == S_FALSE) return kXmlFalse;
        const wchar_t* text = nullptr;
        UINT length = 0;
        result = reader_->GetValue(&text, &length);
        if (FAILED(result)) return static_cast<int32_t>(result);
        // The reader's own buffer may not outlive the move back to the element; keep a copy.
        value_.assign(reinterpret_cast<const char16_t*>(text), length);
        result = reader_->MoveToElement();
        if (FAILED(result)) return static_cast<int32_t>(result);
        value = value_;
        return kXmlOk;
    }

private:
    HMODULE shlwapi_ = nullptr;
    HMODULE xmlLite_ = nullptr;
    IStream* stream_ = nullptr;
    IXmlReaderInput* input_ = nullptr;
    IXmlReader* reader_ = nullptr;
    std::u16string value_;
};

}  // namespace

int32_t CreateXmlPullParser(std::u16string_view text, std::unique_ptr<XmlPullParser>& parser) {
    auto xmlLiteParser = std::make_unique<XmlLitePullParser>();
    const int32_t result = xmlLiteParser->Open(text);
    if (result < 0) return result;
    parser = std::move(xmlLiteParser);
    return kXmlOk;
}

}  // namespace quorin::platform

/*
 * Converts between the host's variants and the driver's UTF-16 text. On the way out,
 * SetVariantString has CopyToHostMemory fill a host block and then points the variant at it. On
 * the way in, GetSettingValueText formats numbers and booleans itself and leaves the other types
 * to GetVariantString. The views returned own nothing, so the storage behind them must outlive
 * their use.
 */
#include "addin/variant_values.h"

#include <cmath>
#include <cstring>

#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "common/messages.h"

namespace quorin {

namespace {
constexpr double kLargestWholeSetting = 999999.0;
}

// The length is found by scanning for the zero unit, so the text must be terminated; variant
// strings carry their own length instead.
std::u16string_view HostText(const WCHAR_T* text) {
    if (text == nullptr) return {};
    return std::u16string_view(reinterpret_cast<const char16_t*>(text));
}

WCHAR_T* CopyToHostMemory(IMemoryManager* memory, std::u16string_view text) {
    if (memory == nullptr) return nullptr;
    void* block = nullptr;
    // The extra unit is for the terminator: "ab" takes (2 + 1) * 2 = 6 bytes.
    const auto bytes = static_cast<unsigned long>((text.size() + 1) * sizeof(WCHAR_T));
    if (!memory->AllocMemory(&block, bytes) || block == nullptr) return nullptr;
    auto* characters = static_cast<WCHAR_T*>(block);
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(characters, text.data(), text.size() * sizeof(WCHAR_T));
    characters[text.size()] = 0;
    return characters;
}

void SetVariantString(IMemoryManager* memory, tVariant& variant, std::u16string_view text) {
    WCHAR_T* characters = CopyToHostMemory(memory, text);
    if (characters == nullptr) throw DriverError(messages::kHostMemoryFailure);
    variant.pwstrVal = characters;
    // The length leaves out the terminating zero.
    variant.wstrLen = static_cast<uint32_t>(text.size());
    variant.vt = VTYPE_PWSTR;
}

void SetVariantBool(tVariant& variant, bool value) {
    variant.bVal = value;
    variant.vt = VTYPE_BOOL;
}

void SetVariantInt32(tVariant& variant, int32_t value) {
    variant.lVal = value;
    variant.vt = VTYPE_I4;
}

std::u16string_view GetVariantString(const tVariant& variant) {
    switch (variant.vt) {
        case VTYPE_EMPTY:
        case VTYPE_NULL:
            return {};
        case VTYPE_PWSTR:
            // Length is tested before the pointer, so a null pointer with length 0 reads as empty
            // text, while one with a nonzero length is refused.
            if (variant.wstrLen == 0) return {};
            if (variant.pwstrVal == nullptr) break;
            return std::u16string_view(reinterpret_cast<const char16_t*>(variant.pwstrVal),
                                       variant.wstrLen);
        default:
            break;
    }
    throw DriverError(messages::kStringExpected);
}

// For numbers and booleans the result points into `formed`, so the caller must keep that string
// alive and unchanged while using the view.
std::u16string_view GetSettingValueText(const tVariant& variant, std::u16string& formed) {
    switch (variant.vt) {
        case VTYPE_I2:
            return formed = FormatDecimal(variant.shortVal);
        case VTYPE_I4:
            return formed = FormatDecimal(variant.lVal);
        case VTYPE_I8:
            return formed = FormatDecimal(variant.llVal);
        case VTYPE_R8: {
            const double value = variant.dblVal;
            // Written so that NaN fails every comparison and is refused.
            if (value >= 0.0 && value <= kLargestWholeSetting && value == std::floor(value)) {
                return formed = FormatDecimal(static_cast<int64_t>(value));
            }
            throw DriverError(messages::kWholeNumberExpected);
        }
        case VTYPE_BOOL:
            return formed = variant.bVal ? u"true" : u"false";
        default:
            return GetVariantString(variant);
    }
}

}  // namespace quorin

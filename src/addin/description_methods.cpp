/*
 * Answers the host's questions about the driver and takes its settings one at a time. The handlers
 * write their results into numbered arguments of the shared MethodCall, and a setting taken here
 * lands in call.settings, from which the open and test methods build their connections.
 */
#include "addin/driver_methods.h"
#include "addin/variant_values.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "settings/setting_validation.h"
#include "settings/settings_schema.h"

namespace quorin {

namespace {

constexpr std::u16string_view kDriverName = u"Quorin ZORM (COM)";
constexpr std::u16string_view kRussianDescription = u"Печать чеков на ЗОРМ через COM";
constexpr std::u16string_view kEnglishDescription = u"Receipt printing on Quorin ZORM over COM";
constexpr std::u16string_view kEquipmentType = u"ПринтерЧеков";
constexpr int32_t kHostInterfaceRevision = 2004;

}  // namespace

// Writes arguments 0 to 6, so the method's row must declare at least seven parameters; AddIn::Call
// compares the host's count with that row first.
void GetDescriptionMethod(MethodCall& call) {
    SetVariantString(call.memory, call.arg(0), kDriverName);
    SetVariantString(call.memory, call.arg(1),
                     call.russian ? kRussianDescription : kEnglishDescription);
    SetVariantString(call.memory, call.arg(2), kEquipmentType);
    SetVariantInt32(call.arg(3), kHostInterfaceRevision);
    SetVariantBool(call.arg(4), false);
    SetVariantBool(call.arg(5), true);
    SetVariantString(call.memory, call.arg(6), u"");
}

void GetParametersMethod(MethodCall& call) {
    SetVariantString(call.memory, call.arg(0), BuildSettingsSchema(call.russian));
}

void SetParameterMethod(MethodCall& call) {
    // An unknown name still counts as success, since RunMethod sets the result to true when the
    // handler returns.
    const std::u16string_view name = GetVariantString(call.arg(0));
    // Names the driver does not know are the host's business: their values are not even read.
    if (!IsSettingName(name)) return;
    std::u16string formed;
    ApplySetting(call.settings, name, GetSettingValueText(call.arg(1), formed));
}

void GetAdditionalActionsMethod(MethodCall& call) {
    SetVariantString(call.memory, call.arg(0), u"");
}

// The throw leaves the result false, and AddIn::Call records the message for the host to ask for.
void DoAdditionalActionMethod(MethodCall&) { throw DriverError(messages::kNoAdditionalActions); }

}  // namespace quorin

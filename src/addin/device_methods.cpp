#include <memory>
#include <stdexcept>
#include <string>

#include "addin/driver_methods.h"
#include "addin/variant_values.h"
#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "link/printer_connection.h"

namespace quorin {

namespace {

constexpr std::u16string_view kDeviceIdPrefix = u"Quorin-";

platform::LinkServices& Links(const MethodCall& call) {
    // Every component is built with its link services; a missing one is a fault of the build.
    if (call.links == nullptr) throw std::logic_error("component without link services");
    return *call.links;
}

std::u16string TestReport(const PrinterConnection& connection, const std::u16string& model,
                          bool russian) {
    const DriverSettings& settings = connection.settings();
    std::u16string report = settings.ComPort + u": " + model + u", " +
                            FormatUnsignedDecimal(connection.effectiveWidth()) +
                            (russian ? u" симв./строку" : u" chars/line");
    if (settings.LineLength > connection.printerColumns()) {
        report += russian ? u". Выбрано " : u". Selected ";
        report += FormatUnsignedDecimal(settings.LineLength);
        report += russian ? u", используется предел принтера" : u", limited to printer capacity";
    }
    return report;
}

}  // namespace

void OpenMethod(MethodCall& call) {
    CheckCutterFeed(call.settings);
    auto connection = std::make_unique<PrinterConnection>(call.settings, Links(call));
    ++call.deviceCounter;
    const std::u16string id =
        std::u16string(kDeviceIdPrefix) + FormatDecimal(static_cast<int64_t>(call.deviceCounter));
    const auto entry = call.devices.emplace(id, std::move(connection)).first;
    try {
        SetVariantString(call.memory, call.arg(0), id);
    } catch (...) {
        // The host never learns the id, so nobody could close this printer.
        call.devices.erase(entry);
        throw;
    }
}

void CloseMethod(MethodCall& call) {
    if (call.devices.erase(GetVariantString(call.arg(0))) == 0) {
        throw DriverError(messages::kNotConnected);
    }
}

void DeviceTestMethod(MethodCall& call) {
    CheckCutterFeed(call.settings);
    PrinterConnection connection(call.settings, Links(call));
    const std::u16string model = ReadModelName(connection.link());
    SetVariantString(call.memory, call.arg(0), TestReport(connection, model, call.russian));
    SetVariantString(call.memory, call.arg(1), u"");
}

void OpenCashDrawerMethod(MethodCall& call) {
    FindConnection(call.devices, call.arg(0));
    throw DriverError(messages::kCashDrawerUnsupported);
}

void GetLineLengthMethod(MethodCall& call) {
    const PrinterConnection& connection = FindConnection(call.devices, call.arg(0));
    SetVariantInt32(call.arg(1), static_cast<int32_t>(connection.effectiveWidth()));
}

}  // namespace quorin

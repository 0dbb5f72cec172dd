/*
 * Carries out the host's device calls: opening, closing and testing a printer, and answering for
 * its line width and cash drawer. Opening puts a connection in the call's device table and hands
 * its id to the host; the close, drawer and width calls look that id up again and raise an error
 * when nothing is open under it. The device test builds a connection of its own that never enters
 * the table, so it leaves no id behind.
 */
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

line::LinkServices& Links(const MethodCall& call) {
    // Every component is built with its link services; a missing one is a fault of the build.
    if (call.links == nullptr) throw std::logic_error("component without link services");
    return *call.links;
}

// Settings of port COM3 and LineLength 64, on a 48-column printer with an effective width of 48,
// give "COM3: MODEL, 48 chars/line. Selected 64, limited to printer capacity".
std::u16string TestReport(const PrinterConnection& connection, std::u16string_view model,
                          bool russian) {
    const DriverSettings& settings = connection.settings();
    std::u16string report = settings.ComPort + u": ";
    report += model;
    report += u", " + FormatUnsignedDecimal(connection.effectiveWidth()) +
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
    const std::u16string id =
        call.devices.Add(std::make_unique<PrinterConnection>(call.settings, Links(call)));
    try {
        SetVariantString(call.memory, call.arg(0), id);
    } catch (...) {
        // The host never learns the id, so nobody could close this printer.
        call.devices.Close(id);
        throw;
    }
}

void CloseMethod(MethodCall& call) { call.devices.Close(GetVariantString(call.arg(0))); }

void DeviceTestMethod(MethodCall& call) {
    try {
        CheckCutterFeed(call.settings);
        // Lives only inside this block: when a later step throws, unwinding destroys it before the
        // handler below writes the report.
        PrinterConnection connection(call.settings, Links(call));
        const std::u16string model = ReadModelName(connection.link());
        SetVariantString(call.memory, call.arg(0), TestReport(connection, model, call.russian));
        SetVariantString(call.memory, call.arg(1), u"");
    } catch (const DriverError& error) {
        // The host shows the report argument; a failure to write it keeps the test's error.
        try {
            SetVariantString(call.memory, call.arg(0), error.message());
            SetVariantString(call.memory, call.arg(1), u"");
        } catch (...) {
        }
        // The inner handler has ended by now, so this rethrows the test's own DriverError.
        throw;
    }
}

void OpenCashDrawerMethod(MethodCall& call) {
    // Called only for its check: an id that is not open raises the not-connected error before the
    // drawer one.
    call.devices.Find(GetVariantString(call.arg(0)));
    throw DriverError(messages::kCashDrawerUnsupported);
}

void GetLineLengthMethod(MethodCall& call) {
    const PrinterConnection& connection = call.devices.Find(GetVariantString(call.arg(0)));
    SetVariantInt32(call.arg(1), static_cast<int32_t>(connection.effectiveWidth()));
}

}  // namespace quorin

#include "link/printer_connection.h"

#include <stdexcept>
#include <utility>

#include "common/code_page_1251.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "link/command_reply.h"
#include "link/printer_commands.h"

namespace quorin {

namespace {

// Asks for the printer parameter PrintColumns (the "0" is the parameter's index).
constexpr std::string_view kPrintColumnsRequest = "PrintColumns\t0\t\t";
constexpr std::string_view kModelNameRequest = "1\t";
constexpr size_t kValueField = 1;
constexpr int32_t kMinPrintColumns = 1;
constexpr int32_t kMaxPrintColumns = 200;

void ProbePrinter(PrinterLink& link) { ExecuteCommand(link, kStatusCommand, {}); }

}  // namespace

PrinterConnection::PrinterConnection(DriverSettings settings, line::LinkServices& services)
    : settings_(std::move(settings)), services_(services) {
    Connect();
}

// Should a step after the port fail, the new link is destroyed as the exception leaves, which
// closes the port before the caller sees the error.
void PrinterConnection::Connect() {
    auto link = std::make_unique<PrinterLink>(services_, settings_.ComPort, settings_.BaudRate);
    ProbePrinter(*link);
    printerColumns_ = static_cast<uint32_t>(ReadPrintColumns(*link));
    const uint32_t requested = settings_.LineLength;
    effectiveWidth_ = requested == 0 || requested > printerColumns_ ? printerColumns_ : requested;
    link_ = std::move(link);
}

// The dead line goes before the new one is opened: a device whose stale open keeps its name
// taken, or a server that takes one client at a time, would refuse the new open otherwise.
void PrinterConnection::RemakeLineIfBroken() {
    if (link_ && !link_->line().IsBroken()) return;
    link_.reset();
    Connect();
}

PrinterLink& PrinterConnection::link() {
    // Every caller has a made line first; a missing one is a fault of the build.
    if (!link_) throw std::logic_error("printer connection without a line");
    return *link_;
}

int32_t ReadPrintColumns(PrinterLink& link) {
    const CommandReply reply = ExecuteCommand(link, kReadParameterCommand, kPrintColumnsRequest);
    if (reply.fields.size() <= kValueField) throw DriverError(messages::kPrintColumnsMissing);
    const int32_t columns = ParseReplyInteger(reply.fields[kValueField]);
    if (columns < kMinPrintColumns || columns > kMaxPrintColumns) {
        throw DriverError(messages::kPrintColumnsInvalid);
    }
    return columns;
}

std::u16string ReadModelName(PrinterLink& link) {
    const CommandReply reply = ExecuteCommand(link, kModelNameCommand, kModelNameRequest);
    if (reply.fields.size() <= kValueField) throw DriverError(messages::kModelNameMissing);
    return WidenCp1251(reply.fields[kValueField]);
}

}  // namespace quorin

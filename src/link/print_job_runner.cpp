/*
 * Sends a compiled job over an open connection as a series of command exchanges. A single status
 * query gates the job, and each later command goes out only once ExecuteCommand has accepted the
 * reply to the one before. Faults leave as exceptions.
 */
#include "link/print_job_runner.h"

#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "link/command_reply.h"
#include "link/frame_format.h"
#include "link/printer_commands.h"

namespace quorin {

namespace {

// Checked in this order; the first bit set decides the message.
constexpr StatusBlock kStatusBlocks[] = {
    {2, 0x08, messages::kFiscalReceiptOpen},
    {2, 0x20, messages::kServiceReceiptOpen},
    {2, 0x01, messages::kPrintingUnavailable},
    {0, 0x50, messages::kPrintingUnavailable},
};

}  // namespace

std::span<const StatusBlock> PrinterStatusBlocks() { return kStatusBlocks; }

void CheckPrinterStatus(std::string_view status) {
    for (const StatusBlock& block : kStatusBlocks) {
        // Any one bit of the mask is enough: 0x40 in byte 0 meets mask 0x50. A status too short
        // for the byte makes at() throw std::out_of_range.
        if ((static_cast<uint8_t>(status.at(block.byte)) & block.mask) != 0) {
            throw DriverError(block.message);
        }
    }
}

void RunPrintJob(PrinterConnection& connection, const PrintJob& job) {
    // An empty job sends nothing, not even the status query, feed or cut.
    if (job.empty()) return;
    PrinterLink& link = connection.link();
    CheckPrinterStatus(ExecuteCommand(link, kStatusCommand, {}).status);
    for (const PrintCommandView command : job) ExecuteCommand(link, command.command, command.data);
    const DriverSettings& settings = connection.settings();
    if (settings.FeedLines != 0) {
        ExecuteCommand(link, kFeedCommand,
                       FormatDecimalBytes(settings.FeedLines) + frame::kFieldEnd);
    }
    if (settings.CutPaper) ExecuteCommand(link, kCutCommand, {});
}

}  // namespace quorin

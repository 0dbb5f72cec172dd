#include "link/command_reply.h"

#include <charconv>
#include <optional>

#include "common/code_page_1251.h"
#include "common/decimal_text.h"
#include "common/driver_error.h"
#include "common/messages.h"
#include "link/frame_format.h"
#include "link/printer_commands.h"

namespace quorin {

namespace {

// Fields of an error-text reply: result code, the code asked about, the text.
constexpr size_t kErrorTextField = 2;

// The printer's words for its own result code, or nothing when they cannot be had.
std::optional<std::u16string> ReadErrorText(PrinterLink& link, int32_t resultCode) {
    try {
        const std::string request = FormatDecimalBytes(resultCode) + frame::kFieldEnd;
        const CommandReply reply = SplitReply(ExchangeFrame(link, kErrorTextCommand, request));
        if (reply.fields.size() > kErrorTextField && reply.fields[0] == "0") {
            return WidenCp1251(reply.fields[kErrorTextField]);
        }
    } catch (const DriverError&) {
        // The printer's refusal is what the caller must hear; its missing text is not.
    }
    return std::nullopt;
}

}  // namespace

CommandReply SplitReply(const ReplyFrame& frame) {
    CommandReply reply;
    const std::string_view data(frame.data);
    size_t position = 0;
    while (position < data.size()) {
        const size_t end = data.find(frame::kFieldEnd, position);
        if (end == std::string_view::npos) {
            throw DriverError(messages::kReplyFieldsMalformed);
        }
        reply.fields.emplace_back(data.substr(position, end - position));
        position = end + 1;
    }
    reply.status = frame.status;
    return reply;
}

int32_t ParseReplyInteger(std::string_view field) {
    // A minus is the only sign; the most negative value is in range.
    int32_t value = 0;
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    if (field.empty() || result.ec != std::errc() || result.ptr != end) {
        throw DriverError(messages::kReplyNumberMalformed);
    }
    return value;
}

CommandReply ExecuteCommand(PrinterLink& link, int32_t command, std::string_view data) {
    CommandReply reply = SplitReply(ExchangeFrame(link, command, data));
    if (reply.fields.empty()) throw DriverError(messages::kReplyWithoutResult);
    const int32_t resultCode = ParseReplyInteger(reply.fields[0]);
    if (resultCode == 0) return reply;
    throw DriverError(messages::PrinterRefused(resultCode, ReadErrorText(link, resultCode)),
                      resultCode);
}

}  // namespace quorin

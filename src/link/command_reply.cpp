#include "link/command_reply.h"

#include <limits>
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
    const bool negative = !field.empty() && field.front() == '-';
    const std::string_view digits = negative ? field.substr(1) : field;
    // The magnitude may reach one past the largest positive value, for the most negative one.
    const uint64_t limit =
        static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1U : 0U);
    uint64_t magnitude = 0;
    bool valid = !digits.empty();
    for (char digit : digits) {
        if (digit < '0' || digit > '9') {
            valid = false;
            break;
        }
        magnitude = magnitude * 10 + static_cast<uint64_t>(digit - '0');
        if (magnitude > limit) {
            valid = false;
            break;
        }
    }
    if (!valid) throw DriverError(messages::kReplyNumberMalformed);
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                    : static_cast<int32_t>(magnitude);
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

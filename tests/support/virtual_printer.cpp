#include "support/virtual_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "common/code_page_1251.h"

namespace quorin::testing {

namespace {

// The printer's own reading of the wire, written apart from the driver's so that each checks
// the other.
constexpr char kSoh = 0x01;
constexpr char kEtx = 0x03;
constexpr char kEot = 0x04;
constexpr char kEnq = 0x05;
constexpr char kNakByte = 0x15;
constexpr char kSynByte = 0x16;
constexpr size_t kSmallestRequest = 16;
constexpr size_t kLargestRequest = 512;

void AppendNibbles(std::string& out, uint32_t value) {
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(static_cast<char>(0x30 + ((value >> shift) & 0x0F)));
    }
}

std::optional<uint32_t> ParseNibbles(std::string_view bytes) {
    uint32_t value = 0;
    for (char byte : bytes.substr(0, 4)) {
        const auto unit = static_cast<uint8_t>(byte);
        if (unit < 0x30 || unit > 0x3F) return std::nullopt;
        value = (value << 4) | (unit - 0x30U);
    }
    return value;
}

uint32_t Sum(std::string_view bytes) {
    uint32_t sum = 0;
    for (char byte : bytes) sum += static_cast<uint8_t>(byte);
    return sum & 0xFFFFU;
}

std::vector<Emission> Then(std::vector<Emission> first, std::vector<Emission> rest) {
    first.insert(first.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
    return first;
}

}  // namespace

Reaction Answer() {
    return [](const ReceivedFrame& request, VirtualPrinter& printer) {
        return std::vector<Emission>{{0, printer.BuildReply(request, printer.NormalData(request))}};
    };
}

Reaction AnswerWith(std::string data) {
    return [data = std::move(data)](const ReceivedFrame& request, VirtualPrinter& printer) {
        return std::vector<Emission>{{0, printer.BuildReply(request, data)}};
    };
}

Reaction Refuse(int32_t resultCode) { return AnswerWith(std::to_string(resultCode) + "\t"); }

Reaction Nak() {
    return [](const ReceivedFrame&, VirtualPrinter&) {
        return std::vector<Emission>{{0, std::string(1, kNakByte)}};
    };
}

Reaction Silence() {
    return [](const ReceivedFrame&, VirtualPrinter&) { return std::vector<Emission>{}; };
}

Reaction Defective(FrameDefect defect) {
    return [defect](const ReceivedFrame& request, VirtualPrinter& printer) {
        return std::vector<Emission>{
            {0, printer.BuildReply(request, printer.NormalData(request), defect)}};
    };
}

Reaction After(uint64_t delayMs, Reaction then) {
    return
        [delayMs, then = std::move(then)](const ReceivedFrame& request, VirtualPrinter& printer) {
            std::vector<Emission> emissions = then(request, printer);
            if (!emissions.empty()) emissions.front().delayMs += delayMs;
            return emissions;
        };
}

Reaction SynBurst(int count, uint64_t intervalMs, Reaction then) {
    return [count, intervalMs, then = std::move(then)](const ReceivedFrame& request,
                                                       VirtualPrinter& printer) {
        std::vector<Emission> syns(static_cast<size_t>(count),
                                   Emission{intervalMs, std::string(1, kSynByte)});
        return Then(std::move(syns), then(request, printer));
    };
}

Reaction NoiseThen(std::string noise, Reaction then) {
    return [noise = std::move(noise), then = std::move(then)](const ReceivedFrame& request,
                                                              VirtualPrinter& printer) {
        return Then({{0, noise}}, then(request, printer));
    };
}

Reaction LateReplyThen(Reaction then) {
    return [then = std::move(then)](const ReceivedFrame& request, VirtualPrinter& printer) {
        std::string late = printer.BuildReply(request, printer.NormalData(request),
                                              FrameDefect::kPreviousSequence);
        return Then({{0, std::move(late)}}, then(request, printer));
    };
}

void VirtualPrinter::Then(Reaction reaction) { script_.push_back(std::move(reaction)); }

void VirtualPrinter::Then(int times, const Reaction& reaction) {
    for (int i = 0; i < times; ++i) script_.push_back(reaction);
}

void VirtualPrinter::Receive(std::string_view bytes, uint64_t sentAt, uint64_t arrivedAt) {
    writes_.emplace_back(bytes);
    incoming_.append(bytes);
    TakeFrames(sentAt, arrivedAt);
}

void VirtualPrinter::Put(std::string bytes, uint64_t at) {
    for (char byte : bytes) pending_.emplace(at, byte);
}

bool VirtualPrinter::NextByte(uint64_t until, uint8_t& byte, uint64_t& at) {
    if (pending_.empty() || pending_.begin()->first > until) return false;
    at = pending_.begin()->first;
    byte = static_cast<uint8_t>(pending_.begin()->second);
    pending_.erase(pending_.begin());
    return true;
}

std::optional<uint64_t> VirtualPrinter::NextDue() const {
    if (pending_.empty()) return std::nullopt;
    return pending_.begin()->first;
}

std::string VirtualPrinter::TakeAllPending() {
    std::string bytes;
    for (const auto& [at, byte] : pending_) bytes.push_back(byte);
    pending_.clear();
    return bytes;
}

std::vector<int32_t> VirtualPrinter::commands() const {
    std::vector<int32_t> codes;
    for (const ReceivedFrame& frame : received_) codes.push_back(frame.command);
    return codes;
}

std::string VirtualPrinter::NormalData(const ReceivedFrame& request) const {
    switch (request.command) {
        case 255:
            return "0\t" + columns + "\t";
        case 90:
            return "0\t" + model + "\t";
        case 100: {
            const std::string code = request.data.substr(0, request.data.find('\t'));
            int32_t value = 0;
            try {
                value = std::stoi(code);
            } catch (...) {
                ADD_FAILURE() << "error text asked for a code that is no number: " << code;
            }
            const auto text = errorTexts.find(value);
            return "0\t" + code + "\t" +
                   (text != errorTexts.end() ? text->second : Cp1251(u"Неизвестная ошибка")) + "\t";
        }
        default:
            return "0\t";
    }
}

std::string VirtualPrinter::BuildReply(const ReceivedFrame& request, std::string_view data,
                                       FrameDefect defect) const {
    uint32_t length = static_cast<uint32_t>(data.size()) + 51;
    if (defect == FrameDefect::kLenBelowRange) length = 50;
    if (defect == FrameDefect::kLenAboveRange) length = 532;
    uint8_t sequence = request.sequence;
    if (defect == FrameDefect::kPreviousSequence) {
        sequence = sequence == 32 ? 255 : static_cast<uint8_t>(sequence - 1);
    }
    const uint32_t command =
        static_cast<uint32_t>(request.command) + (defect == FrameDefect::kOtherCommand ? 1 : 0);

    std::string frame(1, kSoh);
    AppendNibbles(frame, length);
    if (defect == FrameDefect::kLenByteOutOfRange) frame[2] = 0x40;
    frame.push_back(static_cast<char>(sequence));
    AppendNibbles(frame, command);
    frame.append(data);
    frame.push_back(defect == FrameDefect::kNoEot ? 0x07 : kEot);
    std::string block = status;
    block.resize(8, '\0');
    frame.append(block);
    frame.push_back(defect == FrameDefect::kNoEnq ? 0x06 : kEnq);
    uint32_t checksum = Sum(std::string_view(frame).substr(1));
    if (defect == FrameDefect::kWrongChecksum) checksum = (checksum + 1) & 0xFFFFU;
    AppendNibbles(frame, checksum);
    if (defect == FrameDefect::kChecksumByteOutOfRange) frame.back() = 0x47;
    frame.push_back(defect == FrameDefect::kNoEtx ? 0x02 : kEtx);
    return frame;
}

void VirtualPrinter::TakeFrames(uint64_t sentAt, uint64_t now) {
    for (;;) {
        const size_t start = incoming_.find(kSoh);
        incoming_.erase(0, start == std::string::npos ? incoming_.size() : start);
        if (incoming_.size() < 5) return;
        const std::optional<uint32_t> length = ParseNibbles(std::string_view(incoming_).substr(1));
        if (!length || *length < kSmallestRequest + 26 || *length > kLargestRequest + 26) {
            // No frame can start here; answer as a printer does and look for the next SOH.
            ReceivedFrame broken;
            broken.raw = incoming_.substr(0, 5);
            broken.at = now;
            broken.sentAt = sentAt;
            received_.push_back(broken);
            incoming_.erase(0, 1);
            React(broken, now);
            continue;
        }
        const size_t total = *length - 26;
        if (incoming_.size() < total) return;
        ReceivedFrame frame;
        frame.raw = incoming_.substr(0, total);
        incoming_.erase(0, total);
        frame.at = now;
        frame.sentAt = sentAt;
        frame.sentOverEarlierFrame = !received_.empty() && sentAt < received_.back().at;
        frame.sequence = static_cast<uint8_t>(frame.raw[5]);
        const std::optional<uint32_t> command = ParseNibbles(std::string_view(frame.raw).substr(6));
        frame.command = command ? static_cast<int32_t>(*command) : -1;
        const size_t enq = total - 6;
        frame.data = frame.raw.substr(10, enq - 10);
        const std::optional<uint32_t> checksum =
            ParseNibbles(std::string_view(frame.raw).substr(enq + 1));
        frame.intact = frame.raw[enq] == kEnq && frame.raw.back() == kEtx && command && checksum &&
                       *checksum == Sum(std::string_view(frame.raw).substr(1, enq));
        received_.push_back(frame);
        React(frame, now);
    }
}

void VirtualPrinter::React(const ReceivedFrame& request, uint64_t now) {
    std::vector<Emission> emissions;
    if (!request.intact) {
        emissions = Nak()(request, *this);
    } else if (!script_.empty()) {
        const Reaction reaction = std::move(script_.front());
        script_.pop_front();
        emissions = reaction(request, *this);
    } else {
        emissions = otherwise_(request, *this);
    }
    uint64_t at = now;
    for (const Emission& emission : emissions) {
        at += emission.delayMs;
        Put(emission.bytes, at);
    }
}

std::string Cp1251(std::u16string_view text) {
    std::string bytes;
    for (char16_t character : text) {
        uint8_t byte = 0;
        EXPECT_TRUE(UnicodeToCp1251(character, byte))
            << "no code page 1251 byte for U+" << std::hex << static_cast<unsigned>(character);
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

}  // namespace quorin::testing

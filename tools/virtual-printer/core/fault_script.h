#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/wire_frame.h"

namespace vprinter {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FaultKind {
    kNak,
    kSilent,
    kDelay,
    kSyn,
    kNoise,
    kLateDuplicate,
    kBadLen,
    kBadLenByte,
    kBadBcc,
    kBadBccByte,
    kNoEot,
    kNoEnq,
    kNoEtx,
    kWrongSeq,
    kPreviousSeq,
    kWrongCmd,
    kError,
    kFields,
    kStatus,
    kLineSpeed,
};

struct FaultRule {
    FaultKind kind = FaultKind::kNak;
    int line = 0;
    std::optional<std::uint16_t> command{};  // nothing: every command
    unsigned first = 1;                      // first matching frame affected, counted from 1
    std::optional<unsigned> count = 1;       // nothing: every matching frame from `first` on
    unsigned ms = 0;
    unsigned every_ms = 100;
    unsigned bytes = 8;
    std::uint16_t len_value = 532;
    std::int32_t code = 0;
    std::optional<std::string> text{};  // printer bytes
    std::string fields{};               // printer bytes
    StatusBytes status{};
    unsigned baud = 0;
    unsigned seen = 0;
};

// Everything the script wants done with one received frame.
struct FaultPlan {
    bool silent = false;
    bool nak = false;
    unsigned delay_ms = 0;
    unsigned syn_ms = 0;
    unsigned syn_every_ms = 100;
    unsigned noise_bytes = 0;
    bool late_duplicate = false;
    std::optional<std::uint16_t> len;
    bool bad_len_byte = false;
    bool bad_bcc = false;
    bool bad_bcc_byte = false;
    bool no_eot = false;
    bool no_enq = false;
    bool no_etx = false;
    bool wrong_seq = false;
    bool previous_seq = false;
    bool wrong_cmd = false;
    std::optional<std::pair<std::int32_t, std::optional<std::string>>> error;
    std::optional<std::string> fields;
    std::optional<StatusBytes> status;
    // One entry per applied rule, for the log.
    std::vector<std::string> notes;

    // Adds what the rule asks for; where an earlier rule already set a value, that one stays.
    void Add(const FaultRule& rule);
};

class FaultScript {
public:
    FaultScript() = default;
    static FaultScript Parse(std::string_view text, const std::string& source_name);
    static FaultScript Load(const std::string& path);

    // Counts the frame against every rule and returns what the rules that hit it ask for.
    FaultPlan PlanFor(std::uint16_t command);

    const std::vector<FaultRule>& Rules() const { return rules_; }

    // The one line speed the printer understands; nothing: it understands every speed.
    std::optional<unsigned> LineSpeed() const { return line_speed_; }

private:
    std::vector<FaultRule> rules_;
    std::optional<unsigned> line_speed_;
};

// Parses 16 hexadecimal digits; blanks, colons and dashes between them are ignored.
std::optional<StatusBytes> ParseStatusBytes(std::string_view text);

}  // namespace vprinter

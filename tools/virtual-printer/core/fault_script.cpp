/*
 * Turns a text script into fault rules and, for each received frame, into a plan of what to do to
 * the answer. Parse cuts the text into lines, LineParser splits a line into an action word and its
 * settings, and the Actions table decides which settings that action accepts before their values
 * are converted and range-checked. A mistake in a line throws ScriptError with the source name and
 * line, so no half-read script comes back. PlanFor then walks the rules in script order, advances
 * their counters and merges the ones that hit through FaultPlan::Add. Those counters live in the
 * script, so PlanFor has to be called once per received frame.
 */
#include "core/fault_script.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "core/code_page.h"

namespace vprinter {
namespace {

// The keys are only what an action may carry; the ones it cannot do without are demanded
// separately at the end of Parse.
struct ActionSpec {
    FaultKind kind;
    std::set<std::string> keys;  // beside cmd, nth and count
};

// Built on first use and read by both Parse and ActionName. A key added here also needs a branch
// in Parse, because a listed key without one would be accepted and then ignored.
const std::map<std::string, ActionSpec>& Actions() {
    static const std::map<std::string, ActionSpec> actions = {
        {"nak", {FaultKind::kNak, {}}},
        {"silent", {FaultKind::kSilent, {}}},
        {"delay", {FaultKind::kDelay, {"ms"}}},
        {"syn", {FaultKind::kSyn, {"ms", "every"}}},
        {"noise", {FaultKind::kNoise, {"bytes"}}},
        {"late-duplicate", {FaultKind::kLateDuplicate, {}}},
        {"bad-len", {FaultKind::kBadLen, {"value"}}},
        {"bad-len-byte", {FaultKind::kBadLenByte, {}}},
        {"bad-bcc", {FaultKind::kBadBcc, {}}},
        {"bad-bcc-byte", {FaultKind::kBadBccByte, {}}},
        {"no-eot", {FaultKind::kNoEot, {}}},
        {"no-enq", {FaultKind::kNoEnq, {}}},
        {"no-etx", {FaultKind::kNoEtx, {}}},
        {"wrong-seq", {FaultKind::kWrongSeq, {}}},
        {"previous-seq", {FaultKind::kPreviousSeq, {}}},
        {"wrong-cmd", {FaultKind::kWrongCmd, {}}},
        {"error", {FaultKind::kError, {"code", "text"}}},
        {"fields", {FaultKind::kFields, {"data"}}},
        {"status", {FaultKind::kStatus, {"bytes"}}},
        {"line-speed", {FaultKind::kLineSpeed, {"baud"}}},
    };
    return actions;
}

// Searches the table backwards, from kind to word, so each kind should stand under one word only.
// A kind missing from the table gives "?" instead of failing.
std::string ActionName(FaultKind kind) {
    for (const auto& [name, entry] : Actions()) {
        if (entry.kind == kind) {
            return name;
        }
    }
    return "?";
}

// Reads one line from left to right; pos_ only moves forward. The line is held as a view, so the
// script text must outlive the parser.
class LineParser {
public:
    LineParser(std::string_view line, std::string where) : line_(line), where_(std::move(where)) {}

    // Never returns, which is why callers may use a value right after the check that calls it.
    [[noreturn]] void Fail(const std::string& message) const {
        throw ScriptError(where_ + ": " + message);
    }

    // Splits the line into the action word and its key=value settings; values may be quoted.
    // Returns false for a blank or comment line.
    bool Split(std::string& action, std::map<std::string, std::string>& settings) {
        SkipBlanks();
        if (AtEnd() || line_[pos_] == '#') {
            return false;
        }
        // The word runs to the next blank, so # starts a comment only where a new word could
        // start: "nak #x" has a comment, "nak#x" is an unknown action.
        action = BareWord();
        while (true) {
            SkipBlanks();
            if (AtEnd() || line_[pos_] == '#') {
                return true;
            }
            std::string key;
            // A blank ends the key as well, so "ms = 5" is refused at "ms". An empty key, as in
            // "=5", passes here and is refused by Parse as not applying to the action.
            while (!AtEnd() && line_[pos_] != '=' && !IsBlank(line_[pos_])) {
                key.push_back(line_[pos_++]);
            }
            if (AtEnd() || line_[pos_] != '=') {
                Fail("expected key=value, found \"" + key + "\"");
            }
            ++pos_;
            // A quote opens a quoted value only as its first character; further on in a bare value
            // it is an ordinary character. Nothing after the equals sign gives an empty value.
            std::string value = !AtEnd() && line_[pos_] == '"' ? QuotedValue() : BareValue();
            // emplace leaves the first value in place and reports false for a repeated key.
            if (!settings.emplace(key, std::move(value)).second) {
                Fail("\"" + key + "\" given twice");
            }
        }
    }

private:
    // Carriage return counts as a blank so that scripts with CRLF line ends work: Parse cuts at
    // the newline alone.
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    bool AtEnd() const { return pos_ >= line_.size(); }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(line_[pos_])) ++pos_;
    }
    std::string BareWord() {
        std::string word;
        while (!AtEnd() && !IsBlank(line_[pos_])) word.push_back(line_[pos_++]);
        return word;
    }
    // Bare values are plain ASCII words, handed over as they are.
    std::string BareValue() {
        // There are no escapes in a bare value: a backslash or a # inside the word is kept as
        // typed.
        std::string word = BareWord();
        const auto bytes = Utf8ToCp1251(word);
        if (!bytes) {
            Fail("value \"" + word + "\" has characters outside code page 1251");
        }
        return *bytes;
    }
    // A quoted value becomes printer bytes: its characters in code page 1251, and escapes
    // \t \n \r \\ \" \xNN as the bytes they name.
    std::string QuotedValue() {
        // Steps over the opening quote, which Split has looked at but not consumed.
        ++pos_;
        std::string bytes;
        std::string pending;  // UTF-8 not yet converted
        // Text is converted in whole runs because a character may take several UTF-8 bytes, and
        // one of them alone would not convert.
        const auto flush = [&] {
            const auto converted = Utf8ToCp1251(pending);
            if (!converted) {
                Fail("quoted text has characters outside code page 1251");
            }
            bytes += *converted;
            pending.clear();
        };
        while (true) {
            if (AtEnd()) {
                Fail("quoted value is not closed");
            }
            const char c = line_[pos_++];
            // Looking at single bytes is enough: in UTF-8 the bytes of a multi-byte character are
            // all 0x80 or above, so none of them can pass for a quote or a backslash.
            if (c == '"') {
                break;
            }
            if (c != '\\') {
                pending.push_back(c);
                continue;
            }
            if (AtEnd()) {
                Fail("escape at the end of the line");
            }
            // The text so far must go out before the escape's byte to keep the order. Escaped
            // bytes skip the conversion, so \xFF yields the byte 0xFF although it is not valid
            // UTF-8.
            flush();
            const char e = line_[pos_++];
            switch (e) {
                case 't':
                    bytes.push_back('\t');
                    break;
                case 'n':
                    bytes.push_back('\n');
                    break;
                case 'r':
                    bytes.push_back('\r');
                    break;
                case '\\':
                case '"':
                    bytes.push_back(e);
                    break;
                case 'x': {
                    unsigned value = 0;
                    // Near the end of the line substr returns fewer than two characters, hence the
                    // size check. The check of ptr catches "4G", where from_chars stops after one
                    // digit without an error.
                    const auto hex = line_.substr(pos_, 2);
                    const auto [ptr, ec] =
                        std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
                    if (hex.size() != 2 || ec != std::errc() || ptr != hex.data() + 2) {
                        Fail("\\x needs two hexadecimal digits");
                    }
                    // Exactly two digits belong to the escape: \x414 is the byte 0x41 followed by
                    // the character 4.
                    pos_ += 2;
                    bytes.push_back(static_cast<char>(value));
                    break;
                }
                default:
                    Fail(std::string("unknown escape \\") + e);
            }
        }
        flush();
        // Without this check, text="a"code=1 would be read as two settings with nothing between
        // them.
        if (!AtEnd() && !IsBlank(line_[pos_])) {
            Fail("expected a blank after the closing quote");
        }
        return bytes;
    }

    std::string_view line_;
    std::string where_;
    std::size_t pos_ = 0;
};

// Accepts only a whole decimal number: a leading blank or plus sign, a tail as in "5s" and a value
// too big for long long all end in the same message. The limits are compared in long long, so -1
// is refused for an unsigned setting rather than wrapping to a large number.
template <typename Number>
Number ParseNumber(const LineParser& parser, const std::string& key, const std::string& text,
                   Number lowest, Number highest) {
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < lowest ||
        value > highest) {
        parser.Fail(key + "=" + text + " is not a number from " + std::to_string(lowest) + " to " +
                    std::to_string(highest));
    }
    return static_cast<Number>(value);
}

std::string Describe(const FaultRule& rule) {
    std::string text = ActionName(rule.kind);
    text += " (line " + std::to_string(rule.line) + ")";
    return text;
}

}  // namespace

// Separators are dropped wherever they stand, even inside a pair, and the rest must be exactly two
// digits per status byte. Other characters are counted as digits at first and refused by the
// conversion.
std::optional<StatusBytes> ParseStatusBytes(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c == ' ' || c == ':' || c == '-') {
            continue;
        }
        digits.push_back(c);
    }
    if (digits.size() != 2 * kStatusSize) {
        return std::nullopt;
    }
    StatusBytes status{};
    for (std::size_t i = 0; i < kStatusSize; ++i) {
        unsigned value = 0;
        const char* begin = digits.data() + 2 * i;
        const auto [ptr, ec] = std::from_chars(begin, begin + 2, value, 16);
        // A pair such as "1G" converts its first digit without an error, so the end pointer has to
        // be checked too.
        if (ec != std::errc() || ptr != begin + 2) {
            return std::nullopt;
        }
        status[i] = static_cast<unsigned char>(value);
    }
    return status;
}

FaultScript FaultScript::Parse(std::string_view text, const std::string& source_name) {
    FaultScript script;
    int line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack a newline. It needs its own case because npos + 1 wraps to 0,
        // which would remove nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        LineParser parser(line, source_name + ":" + std::to_string(line_number));
        std::string action;
        std::map<std::string, std::string> settings;
        if (!parser.Split(action, settings)) {
            continue;
        }
        const auto entry = Actions().find(action);
        if (entry == Actions().end()) {
            parser.Fail("unknown action \"" + action + "\"");
        }
        FaultRule rule;
        rule.kind = entry->second.kind;
        rule.line = line_number;
        // The map hands out keys in alphabetical order, so with several mistakes in a line the one
        // reported first need not be the leftmost.
        for (const auto& [key, value] : settings) {
            if (key == "cmd") {
                rule.command = ParseNumber<std::uint16_t>(parser, key, value, 0, 65535);
            } else if (key == "nth") {
                rule.first = ParseNumber<unsigned>(parser, key, value, 1, 1000000);
            } else if (key == "count") {
                // An empty count means no upper end, and PlanFor then skips its end check.
                rule.count = value == "all" ? std::nullopt
                                            : std::optional<unsigned>(ParseNumber<unsigned>(
                                                  parser, key, value, 1, 1000000));
            } else if (entry->second.keys.count(key) == 0) {
                // This test comes after the three keys common to all actions and before the
                // special ones, so the branches below can rely on the key belonging to this
                // action.
                parser.Fail("\"" + key + "\" does not apply to " + action);
            } else if (key == "ms") {
                rule.ms = ParseNumber<unsigned>(parser, key, value, 0, 600000);
            } else if (key == "every") {
                rule.every_ms = ParseNumber<unsigned>(parser, key, value, 1, 60000);
            } else if (key == "bytes" && rule.kind == FaultKind::kNoise) {
                rule.bytes = ParseNumber<unsigned>(parser, key, value, 1, 4096);
            } else if (key == "bytes") {
                // Two actions share this key with different meanings: noise took it as a number
                // above, so what remains here is the status in hexadecimal.
                const auto status = ParseStatusBytes(value);
                if (!status) {
                    parser.Fail("bytes=" + value + " is not 8 bytes in hexadecimal");
                }
                rule.status = *status;
            } else if (key == "value") {
                rule.len_value = ParseNumber<std::uint16_t>(parser, key, value, 0, 65535);
            } else if (key == "code") {
                rule.code = ParseNumber<std::int32_t>(parser, key, value,
                                                      std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max());
                if (rule.code == 0) {
                    parser.Fail("code=0 is success, not an error");
                }
            } else if (key == "text") {
                rule.text = value;
            } else if (key == "data") {
                rule.fields = value;
            } else if (key == "baud") {
                rule.baud = ParseNumber<unsigned>(parser, key, value, 1200, 115200);
            }
        }
        // Looks at the settings as written, since a default in the rule cannot show whether a key
        // was given. Actions not listed below fall back on those defaults: noise without bytes=
        // sends 8, bad-len without value= uses 532.
        const auto require = [&](const char* key) {
            if (settings.count(key) == 0) {
                parser.Fail(action + " needs " + key + "=");
            }
        };
        switch (rule.kind) {
            case FaultKind::kDelay:
            case FaultKind::kSyn:
                require("ms");
                break;
            case FaultKind::kError:
                require("code");
                break;
            case FaultKind::kFields:
                require("data");
                // The size is counted in printer bytes, after escapes are decoded, so \x41 counts
                // as one.
                if (rule.fields.size() > kMaxReplyData) {
                    parser.Fail("data= is longer than a reply can carry");
                }
                break;
            case FaultKind::kStatus:
                require("bytes");
                break;
            case FaultKind::kLineSpeed:
                require("baud");
                break;
            default:
                break;
        }
        // The line speed is the printer's setting, not a rule for some frames.
        if (rule.kind == FaultKind::kLineSpeed) {
            // Of several line-speed lines the last one wins, and none of them becomes a rule.
            script.line_speed_ = rule.baud;
            continue;
        }
        // Rules keep their script order, which decides whose value stays when several hit one
        // frame.
        script.rules_.push_back(std::move(rule));
    }
    return script;
}

// Reads in binary mode so the bytes reach Parse unchanged, and passes the path on as the name
// shown in error messages.
FaultScript FaultScript::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ScriptError(path + ": cannot be read");
    }
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return Parse(text, path);
}

FaultPlan FaultScript::PlanFor(std::uint16_t command) {
    FaultPlan plan;
    for (auto& rule : rules_) {
        if (rule.command && *rule.command != command) {
            continue;
        }
        // Counts the frames that match the command, including those before the first one affected;
        // frames with another command do not count.
        ++rule.seen;
        // With nth=3 count=2 the rule hits when seen is 3 and 4; at 5 it has reached 3 + 2 and
        // stays off from then on.
        if (rule.seen < rule.first || (rule.count && rule.seen >= rule.first + *rule.count)) {
            continue;
        }
        // The note is written even if Add then keeps the value of an earlier rule.
        plan.notes.push_back(Describe(rule));
        plan.Add(rule);
    }
    return plan;
}

// Flags are simply set and pauses and noise add up, so delays of 200 and 300 ms make 500. The
// other values stay with the first rule that set them.
void FaultPlan::Add(const FaultRule& rule) {
    switch (rule.kind) {
        case FaultKind::kNak:
            nak = true;
            break;
        case FaultKind::kSilent:
            silent = true;
            break;
        case FaultKind::kDelay:
            delay_ms += rule.ms;
            break;
        case FaultKind::kSyn:
            // Zero stands for "not set yet", so a syn rule with ms=0 leaves room for a later one.
            // Length and interval are taken together from the same rule.
            if (syn_ms == 0) {
                syn_ms = rule.ms;
                syn_every_ms = rule.every_ms;
            }
            break;
        case FaultKind::kNoise:
            noise_bytes += rule.bytes;
            break;
        case FaultKind::kLateDuplicate:
            late_duplicate = true;
            break;
        case FaultKind::kBadLen:
            if (!len) len = rule.len_value;
            break;
        case FaultKind::kBadLenByte:
            bad_len_byte = true;
            break;
        case FaultKind::kBadBcc:
            bad_bcc = true;
            break;
        case FaultKind::kBadBccByte:
            bad_bcc_byte = true;
            break;
        case FaultKind::kNoEot:
            no_eot = true;
            break;
        case FaultKind::kNoEnq:
            no_enq = true;
            break;
        case FaultKind::kNoEtx:
            no_etx = true;
            break;
        case FaultKind::kWrongSeq:
            wrong_seq = true;
            break;
        case FaultKind::kPreviousSeq:
            previous_seq = true;
            break;
        case FaultKind::kWrongCmd:
            wrong_cmd = true;
            break;
        case FaultKind::kError:
            // Code and text are stored as a pair, so the text of a later rule cannot end up beside
            // the code of an earlier one.
            if (!error) error = std::make_pair(rule.code, rule.text);
            break;
        case FaultKind::kFields:
            if (!fields) fields = rule.fields;
            break;
        case FaultKind::kStatus:
            if (!status) status = rule.status;
            break;
        // Parse stores no rule of this kind; the speed is kept in the script itself.
        case FaultKind::kLineSpeed:
            break;
    }
}

}  // namespace vprinter

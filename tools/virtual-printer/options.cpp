/*
 * Turns the command line into Options and throws UsageError at the first argument it cannot
 * accept. Each option may be written as "--name value" or "--name=value", and a repeated option
 * overrides its earlier value. Numbers, the model name and the status bytes are checked here;
 * paths are stored as given, without opening anything.
 */
#include "options.h"

#include <charconv>

#include "core/code_page.h"
#include "core/fault_script.h"

namespace vprinter {
namespace {

constexpr unsigned kMaxColumns = 9999;
constexpr unsigned kMaxPaceBaud = 4000000;
// The model name travels in one reply field next to the result code.
constexpr std::size_t kMaxModelBytes = 400;

// Both bounds are inclusive, and the whole text must be the number. With bounds 1 to 100, "48" is
// accepted, while "48x", "-1", " 48", an empty text and a number too large for unsigned all throw.
unsigned ParseUnsigned(const std::string& option, const std::string& text, unsigned lowest,
                       unsigned highest) {
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < lowest ||
        value > highest) {
        throw UsageError(option + " needs a number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not \"" + text + "\"");
    }
    return value;
}

}  // namespace

const char* const kUsage =
    "usage: quorin-virtual-printer [options]\n"
    "Plays a receipt printer on a new pseudo-terminal and prints the terminal's path once "
    "ready.\n"
    "  --link PATH         make PATH a symbolic link to the terminal (removed at exit)\n"
    "  --ready-file PATH   write the terminal's path to PATH once ready (removed at exit)\n"
    "  --columns N         print width reported as PrintColumns (default 48)\n"
    "  --model TEXT        model name, UTF-8, sent in code page 1251 (default ZORM-100)\n"
    "  --status HEX        the 8 status bytes of command 45, e.g. \"00 00 08 00 00 00 00 00\"\n"
    "  --script FILE       fault rules, see README.md\n"
    "  --log FILE          one line per frame received and its answer\n"
    "  --output FILE       plain-text rendering of the paper\n"
    "  --png FILE          receipt preview, written after each cut and at exit\n"
    "  --pace-baud N       receive and send no faster than a serial line at N baud\n"
    "  --exit-after-cut    stop once the first cut is answered\n"
    "  --help              show this text\n";

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        // Tells "--link=", which has an empty value, from "--link", which takes the next argument.
        bool has_value = false;
        // Splits at the first equals sign only: "--log=a=b" gives the name "--log" and the value
        // "a=b". Arguments that do not begin with two dashes are left whole.
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            has_value = true;
        }
        // Moves i past the argument it takes, so the loop does not read that value as an option.
        // Call it at most once per option. The next argument is taken whatever it looks like, even
        // if it begins with dashes.
        const auto take_value = [&]() -> std::string {
            if (has_value) {
                return value;
            }
            if (i + 1 >= arguments.size()) {
                throw UsageError(name + " needs a value");
            }
            return arguments[++i];
        };
        const auto no_value = [&] {
            if (has_value) {
                throw UsageError(name + " takes no value");
            }
        };
        if (name == "--help" || name == "-h") {
            no_value();
            // Parsing goes on, so a bad argument after --help still throws.
            options.help = true;
        } else if (name == "--exit-after-cut") {
            no_value();
            options.exit_after_cut = true;
        } else if (name == "--link") {
            options.link_path = take_value();
        } else if (name == "--ready-file") {
            options.ready_file = take_value();
        } else if (name == "--script") {
            options.script_path = take_value();
        } else if (name == "--log") {
            options.log_path = take_value();
        } else if (name == "--output") {
            options.output_path = take_value();
        } else if (name == "--png") {
            options.png_path = take_value();
        } else if (name == "--columns") {
            // Zero is allowed here; the printer then refuses every text line as too long.
            options.printer.columns = ParseUnsigned(name, take_value(), 0, kMaxColumns);
        } else if (name == "--pace-baud") {
            options.pace_baud = ParseUnsigned(name, take_value(), 1, kMaxPaceBaud);
        } else if (name == "--model") {
            const std::string text = take_value();
            const auto bytes = Utf8ToCp1251(text);
            if (!bytes) {
                throw UsageError("--model has characters outside code page 1251");
            }
            // Measured after the conversion, so 400 Cyrillic letters fit although they take 800
            // bytes in UTF-8. At the limit the reply holds "0", TAB, the name and TAB, 403 bytes
            // in all, which stays below kMaxReplyData.
            if (bytes->size() > kMaxModelBytes) {
                throw UsageError("--model is longer than " + std::to_string(kMaxModelBytes) +
                                 " bytes");
            }
            // A TAB in the name would end its reply field early and make the rest look like
            // another field.
            for (const char c : *bytes) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F) {
                    throw UsageError("--model may not hold control characters");
                }
            }
            // Stored in code page 1251, the form ModelName puts into the reply without further
            // conversion.
            options.printer.model = *bytes;
        } else if (name == "--status") {
            const std::string text = take_value();
            const auto status = ParseStatusBytes(text);
            if (!status) {
                throw UsageError("--status needs 8 bytes in hexadecimal, not \"" + text + "\"");
            }
            options.printer.status = *status;
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    return options;
}

}  // namespace vprinter

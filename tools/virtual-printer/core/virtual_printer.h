#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/paper.h"
#include "core/wire_frame.h"

namespace vprinter {

// Result codes of the printer's own refusals. Texts for them and for codes set by a fault script
// come back through command 100.
enum PrinterResult : std::int32_t {
    kResultOk = 0,
    kResultUnknownCommand = 1,
    kResultBadData = 2,
    kResultUnknownParameter = 3,
    kResultBadBarcode = 4,
    kResultLineTooLong = 5,
};

inline constexpr std::uint16_t kCommandStatus = 45;
inline constexpr std::uint16_t kCommandReadParameter = 255;
inline constexpr std::uint16_t kCommandModelName = 90;
inline constexpr std::uint16_t kCommandErrorText = 100;
inline constexpr std::uint16_t kCommandTextLine = 42;
inline constexpr std::uint16_t kCommandBarcode = 84;
inline constexpr std::uint16_t kCommandFeed = 44;
inline constexpr std::uint16_t kCommandCut = 46;

struct PrinterConfig {
    unsigned columns = 48;
    std::string model = "ZORM-100";  // printer bytes, code page 1251
    StatusBytes status{};
};

// What one executed command gives back.
struct CommandOutcome {
    std::int32_t result = kResultOk;
    std::string reply_data;
    StatusBytes status{};
    std::optional<PaperEvent> paper;
};

// The command set of the printer, free of any I/O: it answers commands and says what it printed.
class VirtualPrinter {
public:
    explicit VirtualPrinter(PrinterConfig config);

    CommandOutcome Execute(std::uint16_t command, std::string_view data) const;

    // Refuses a command with this result code. Command 100 then answers with the given text, or
    // with the one it already knows for the code.
    CommandOutcome Refuse(std::int32_t code, const std::optional<std::string>& text_cp1251);

private:
    CommandOutcome ReadParameter(std::string_view data) const;
    CommandOutcome ModelName(std::string_view data) const;
    CommandOutcome ErrorText(std::string_view data) const;
    CommandOutcome TextLine(std::string_view data) const;
    CommandOutcome Barcode(std::string_view data) const;
    CommandOutcome Feed(std::string_view data) const;
    CommandOutcome Cut(std::string_view data) const;

    CommandOutcome Success(std::string fields) const;
    CommandOutcome Failure(std::int32_t code) const;

    PrinterConfig config_;
    std::map<std::int32_t, std::string> error_texts_;
};

}  // namespace vprinter

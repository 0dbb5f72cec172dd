// The printer's commands and the fields of their answers, as the shared core carries them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/virtual_printer.h"

namespace vprinter_test {
namespace {

// Closes the text field and adds five attribute fields, each ended by a TAB, so "Hello" +
// kLineTail is six fields. Used alone, it stands for a line whose text is empty.
const std::string kLineTail = "\t0\t0\t0\t0\t0\t";

// value() throws std::bad_optional_access when the text has no code page 1251 form, so a mistyped
// case fails instead of comparing wrong bytes.
std::string Cp1251(std::string_view utf8) { return vprinter::Utf8ToCp1251(utf8).value(); }

// `model` is converted when the case runs, while `data` and `reply_data` are compared as raw
// bytes, so Cyrillic in them must already go through Cp1251.
struct CommandCase {
    const char* what;
    unsigned columns;
    std::string model;  // UTF-8
    std::uint16_t command;
    std::string data;
    std::string reply_data;
};

// An expected reply starts with the result code: 0 and then the fields, or a refusal code alone.
// In these cases 1 is an unknown command, 2 malformed data, 3 another parameter, 4 a barcode type
// or content not accepted, and 5 a line wider than the paper.
TEST(VirtualPrinterCommands, CommandsAnswerWithTheirFields) {
    // Limits are tested in pairs on either side: 4 and 5 characters on 4 columns, 3 and 2 bytes of
    // Code 128, 400 and 401 bytes of PDF417. The EAN-13 ending in 2 instead of 1 expects success,
    // so the printer is held to the digit count but not to the check digit.
    const std::vector<CommandCase> cases = {
        {"print width", 48, "ZORM-100", 255, "PrintColumns\t0\t\t", "0\t48\t"},
        {"configured width", 32, "ZORM-100", 255, "PrintColumns\t0\t\t", "0\t32\t"},
        {"width the driver must refuse", 0, "ZORM-100", 255, "PrintColumns\t0\t\t", "0\t0\t"},
        {"other parameter", 48, "ZORM-100", 255, "PrintRows\t0\t\t", "3\t"},
        {"model name", 48, "ZORM-100", 90, "1\t", "0\tZORM-100\t"},
        {"Cyrillic model name", 48, "ЗОРМ-100Ф", 90, "1\t", "0\t" + Cp1251("ЗОРМ-100Ф") + "\t"},
        {"model name with another selector", 48, "ZORM-100", 90, "2\t", "2\t"},
        {"text line", 48, "ZORM-100", 42, "Hello" + kLineTail, "0\t"},
        {"Cyrillic text line", 48, "ZORM-100", 42, Cp1251("Привет") + kLineTail, "0\t"},
        {"line as wide as the paper", 4, "ZORM-100", 42, "ABCD" + kLineTail, "0\t"},
        {"line wider than the paper", 4, "ZORM-100", 42, "ABCDE" + kLineTail, "5\t"},
        {"text line without its attributes", 48, "ZORM-100", 42, "Hello\t", "2\t"},
        {"text line without a final TAB", 48, "ZORM-100", 42, "Hello\t0\t0\t0\t0\t0", "2\t"},
        {"empty text line", 48, "ZORM-100", 42, kLineTail, "2\t"},
        {"text line with a control byte", 48, "ZORM-100", 42, "A\x7F" + kLineTail, "2\t"},
        {"EAN-13", 48, "ZORM-100", 84, "2\t4006381333931\t", "0\t"},
        {"EAN-13 with a wrong check digit", 48, "ZORM-100", 84, "2\t4006381333932\t", "0\t"},
        {"EAN-13 with twelve digits", 48, "ZORM-100", 84, "2\t400638133393\t", "4\t"},
        {"EAN-8", 48, "ZORM-100", 84, "1\t96385074\t", "0\t"},
        {"ITF-14", 48, "ZORM-100", 84, "5\t15400141288763\t", "0\t"},
        {"ITF-14 with a letter", 48, "ZORM-100", 84, "5\t1540014128876A\t", "4\t"},
        {"Code 128 of 3 bytes", 48, "ZORM-100", 84, "3\tABC\t", "0\t"},
        {"Code 128 of 2 bytes", 48, "ZORM-100", 84, "3\tAB\t", "4\t"},
        {"Code 128 with a Cyrillic letter", 48, "ZORM-100", 84, "3\tAB" + Cp1251("Ж") + "\t",
         "4\t"},
        {"QR with Cyrillic letters", 48, "ZORM-100", 84, "4\t" + Cp1251("Чек для Ёлки") + "\t",
         "0\t"},
        {"PDF417 of 400 bytes", 48, "ZORM-100", 84, "7\t" + std::string(400, 'P') + "\t", "0\t"},
        {"PDF417 of 401 bytes", 48, "ZORM-100", 84, "7\t" + std::string(401, 'P') + "\t", "4\t"},
        {"barcode type 6", 48, "ZORM-100", 84, "6\t12345\t", "4\t"},
        {"feed", 48, "ZORM-100", 44, "7\t", "0\t"},
        {"feed without a number", 48, "ZORM-100", 44, "x\t", "2\t"},
        {"cut", 48, "ZORM-100", 46, "", "0\t"},
        {"cut with data", 48, "ZORM-100", 46, "1\t", "2\t"},
        {"status", 48, "ZORM-100", 45, "", "0\t"},
        {"status with data", 48, "ZORM-100", 45, "1\t", "2\t"},
        {"unknown command", 48, "ZORM-100", 77, "", "1\t"},
        {"text of its own error", 48, "ZORM-100", 100, "1\t",
         "0\t1\t" + Cp1251("Неизвестная команда") + "\t"},
        {"text of a long line", 48, "ZORM-100", 100, "5\t",
         "0\t5\t" + Cp1251("Строка длиннее ширины печати") + "\t"},
        {"text of an unknown error", 48, "ZORM-100", 100, "-999\t",
         "0\t-999\t" + Cp1251("Нет описания ошибки") + "\t"},
        {"text of a code that is no number", 48, "ZORM-100", 100, "x\t", "2\t"},
    };
    // A new printer for each case keeps the cases independent of their order, and the trace names
    // the failing one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vprinter::PrinterConfig config;
        config.columns = c.columns;
        config.model = Cp1251(c.model);
        // Being const, it also requires Execute to stay callable on a const printer.
        const vprinter::VirtualPrinter printer(config);
        EXPECT_EQ(printer.Execute(c.command, c.data).reply_data, c.reply_data);
    }
}

// Both refusals go to one printer, since the text given to Refuse has to last until command 100
// asks for it.
TEST(VirtualPrinterCommands, RefusalKeepsItsTextForCommand100) {
    vprinter::VirtualPrinter printer(vprinter::PrinterConfig{});
    // The refusal itself carries only the code; the text has to be fetched separately.
    EXPECT_EQ(printer.Refuse(7, Cp1251("Нет бумаги")).reply_data, "7\t");
    // Here 0 is the result of command 100 itself, followed by the code asked about and its stored
    // text.
    EXPECT_EQ(printer.Execute(100, "7\t").reply_data, "0\t7\t" + Cp1251("Нет бумаги") + "\t");
    // Without a text of its own the code keeps the printer's.
    EXPECT_EQ(printer.Refuse(-5, std::nullopt).reply_data, "-5\t");
    // The code is signed, so "-5" must be read back with its minus. Its text is the same fallback
    // that the table above expects for -999.
    EXPECT_EQ(printer.Execute(100, "-5\t").reply_data,
              "0\t-5\t" + Cp1251("Нет описания ошибки") + "\t");
}

}  // namespace
}  // namespace vprinter_test

/*
 * Checks the extra line the tool prints under a driver error to say what to do next. DriverHint
 * works from the message text: a command without an answer leads to advice about the line in use,
 * a system code to its meaning through the words PortCodeWord picks, and anything else to an empty
 * string. SettingHint does the like for a setting's name. LineOfRun supplies the port and speed of
 * the run that such advice quotes.
 */
#include "driver_hint.h"

#include <gtest/gtest.h>

#include <string>

#include "common/messages.h"
#include "common/system_failure.h"
#include "system_code_words.h"

namespace quorin::hostcli {
namespace {

// Port and speed are text here and go into the hints as written.
const RunLine kLine{"/dev/ttyUSB0", "9600"};

// A refusal by this build's system, as the driver's catalogue words it.
std::u16string Refused(uint32_t code) { return messages::PortOpenFailed(u"/dev/ttyUSB0", code); }

TEST(DriverHint, NamesTheSilentPrintersLineAndTheCommandInItsWireForm) {
    struct Case {
        const char* step;
        std::u16string_view command;
        std::string expected;
    };
    // The step matters as well as the command: DeviceTest adds that nothing was printed. A number
    // without a known name, such as 5, still gets the full advice and is called an unknown
    // command.
    const Case cases[] = {
        {"DeviceTest", u"002=",
         "the printer does not answer on /dev/ttyUSB0 at 9600 baud: check power, cable, port and "
         "speed; the device test printed nothing (002= is command 45, status)"},
        {"PrintTextDocument", u"002:",
         "the printer does not answer on /dev/ttyUSB0 at 9600 baud: check power, cable, port and "
         "speed (002: is command 42, text line)"},
        {"PrintTextDocument", u"0054",
         "the printer does not answer on /dev/ttyUSB0 at 9600 baud: check power, cable, port and "
         "speed (0054 is command 84, barcode)"},
        {"Open", u"00??",
         "the printer does not answer on /dev/ttyUSB0 at 9600 baud: check power, cable, port and "
         "speed (00?? is command 255, read parameter)"},
        {"Open", u"0005",
         "the printer does not answer on /dev/ttyUSB0 at 9600 baud: check power, cable, port and "
         "speed (0005 is command 5, unknown command)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriverHint(c.step, messages::NotAcknowledged(c.command), kLine, kEnglishWords),
                  c.expected)
            << c.step << " " << std::string(c.command.begin(), c.command.end());
    }
    // The same message is worded from the other table; only the command's wire form, the port and
    // the numbers stay as they were.
    EXPECT_EQ(DriverHint("DeviceTest", messages::NotAcknowledged(u"002="), kLine, kRussianWords),
              "принтер не отвечает на /dev/ttyUSB0 на скорости 9600 бод: проверьте питание, "
              "кабель, порт и скорость; тест устройства ничего не печатал (002= — команда 45, "
              "состояние)");
}

TEST(DriverHint, SaysWhatTheSystemsCodeMeans) {
    // The name comes from the build, so the expected text follows the system the test is built
    // for.
    const std::string system(kSystemName.begin(), kSystemName.end());
    EXPECT_EQ(DriverHint("Open", Refused(2), kLine, kEnglishWords),
              system + " 2: no such port or device (unplugged, or another name)");
    EXPECT_EQ(DriverHint("Open", Refused(2), kLine, kRussianWords),
              system + " 2: нет такого порта или устройства (отключено или называется иначе)");
    // product_tests run on Linux, where a serial server that is not there answers ECONNREFUSED.
    EXPECT_EQ(
        DriverHint("Open", messages::ConnectFailed(u"127.0.0.1:2217", 111), kLine, kEnglishWords),
        "Linux 111: connection refused: nothing listens at that address and port");
    // A code the tool has no words for, and messages that carry no code, get no line.
    EXPECT_EQ(DriverHint("Open", Refused(4242), kLine, kEnglishWords), "");
    // Three ways to get no hint: a message without a code, a code from a system the tool does not
    // know, and wording that resembles the unanswered command but is not the catalogue's own.
    EXPECT_EQ(DriverHint("Open", messages::kPrintingUnavailable, kLine, kEnglishWords), "");
    EXPECT_EQ(DriverHint("Open", u"Не удалось открыть x (Plan9 2)", kLine, kEnglishWords), "");
    EXPECT_EQ(DriverHint("Open", u"ЗОРМ не подтвердил команду 002=", kLine, kEnglishWords), "");
}

TEST(PortCodeWord, KnowsTheCommonCodesOfBothSystems) {
    struct Case {
        std::u16string_view system;
        uint32_t code;
        // A pointer to a member of Words names the meaning without choosing a language; the caller
        // applies it to the English or Russian table.
        std::string_view Words::*expected;
    };
    // A code has meaning only together with its system. Code 2 reads alike on both, but a refused
    // connection is 111 on Linux and 10061 on Windows, so 10061 under Linux finds nothing and
    // gives a null pointer. Linux 13 and Windows 5 have separate words.
    const Case cases[] = {
        {u"Linux", 2, &Words::codeNoSuchDevice},
        {u"Linux", 13, &Words::codePermissionDenied},
        {u"Linux", 16, &Words::codeBusy},
        {u"Linux", 104, &Words::codeReset},
        {u"Linux", 110, &Words::codeTimedOut},
        {u"Linux", 111, &Words::codeRefused},
        {u"Windows", 2, &Words::codeNoSuchDevice},
        {u"Windows", 5, &Words::codeAccessDenied},
        {u"Windows", 10054, &Words::codeReset},
        {u"Windows", 10060, &Words::codeTimedOut},
        {u"Windows", 10061, &Words::codeRefused},
        {u"Linux", 10061, nullptr},
        {u"Windows", 16, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortCodeWord(c.system, c.code), c.expected)
            << std::string(c.system.begin(), c.system.end()) << " " << c.code;
    }
}

TEST(SettingHint, NamesTheSettingAndWhatItTakes) {
    struct Case {
        std::u16string_view setting;
        std::string expected;
    };
    // The limits quoted here are part of the expected text, so changing a setting's range means
    // changing these lines too. A name without a hint, such as Speed, gives an empty string.
    const Case cases[] = {
        {u"BaudRate", "BaudRate takes a whole number from 1200 to 115200"},
        {u"FeedLines", "FeedLines takes a whole number from 0 to 99"},
        {u"LineLength", "LineLength takes a whole number from 0 to 200, or an empty value for 0"},
        {u"CutPaper", "CutPaper takes true or 1, false or 0"},
        {u"ComPort",
         "ComPort takes COMn with n from 1 to 65535 (COM3), on Linux also a device path under "
         "/dev/ (/dev/ttyUSB0), or a serial server as rfc2217://ADDRESS:PORT or "
         "socket://ADDRESS:PORT with a numeric address (192.168.1.50, [fd00::5]); host names are "
         "not taken"},
        {u"Speed", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingHint(c.setting, kEnglishWords), c.expected)
            << std::string(c.setting.begin(), c.setting.end());
    }
    EXPECT_EQ(SettingHint(u"BaudRate", kRussianWords),
              "BaudRate принимает целое число от 1200 до 115200");
}

TEST(LineOfRun, TakesThePortAndSpeedOfTheRunElseTheDriversDefaults) {
    HostRequest request;
    // With no settings in the request the defaults are COM7 and 115200.
    EXPECT_EQ(LineOfRun(request).port, "COM7");
    EXPECT_EQ(LineOfRun(request).baud, "115200");
    // The speed is added before the port to show that settings are found by name, not by position.
    request.settings.push_back({u"BaudRate", "9600"});
    request.settings.push_back({u"ComPort", "/dev/ttyACM0"});
    EXPECT_EQ(LineOfRun(request).port, "/dev/ttyACM0");
    EXPECT_EQ(LineOfRun(request).baud, "9600");
}

}  // namespace
}  // namespace quorin::hostcli

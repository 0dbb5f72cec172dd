/*
 * Checks two halves of reporting a port that could not be opened. PortOpenRefusal takes the
 * driver's message apart into operation, port and system code, or returns nothing when the text is
 * not that message. NameHolders turns a list of processes into one line for the terminal. The
 * messages to be recognised are built by the driver's own catalogue, so a change of its wording
 * that the reader does not follow fails here.
 */
#include "busy_port.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"

namespace quorin::hostcli {
namespace {

TEST(NameHolders, NamesEachProcessWithItsPidInBothLanguages) {
    const std::vector<PortHolder> two = {{"ModemManager", 812}, {"brltty", 903}};
    // An empty list gives empty text, and the wording is the same in both tables.
    for (const Words* words : {&kEnglishWords, &kRussianWords}) {
        EXPECT_EQ(NameHolders({}, *words), "");
        EXPECT_EQ(NameHolders({{"ModemManager", 812}}, *words), "ModemManager (pid 812)");
        EXPECT_EQ(NameHolders(two, *words), "ModemManager (pid 812), brltty (pid 903)");
    }
}

TEST(NameHolders, ShowsWhatATerminalCouldActOnAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string program;
        std::string shown;
    };
    // One question mark stands for one control character or one stray byte: C2 9B is a single
    // character and gives one mark, FF FE gives two. Literals are split after an escape where the
    // next character is a hex digit, since "\x9B2J" would read the 2 as part of the escape.
    const Case cases[] = {
        {"plain", "cu", "cu"},
        {"cyrillic", "\xD0\xBF\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C", "печать"},
        {"escape sequence", "\x1B[2J\x1B]0;x\x07", "?[2J?]0;x?"},
        {"line feed and tab", "a\nb\tc", "a?b?c"},
        {"delete", "a\x7F", "a?"},
        {"C1 control introducer",
         "a\xC2\x9B"
         "2J",
         "a?2J"},
        {"bytes that are not UTF-8",
         "a\xFF\xFE"
         "b",
         "a??b"},
        // The system keeps 15 bytes of a name, cutting a letter in two.
        {"letter cut in two", "\xD0\xBF\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C\xD0\xA7\xD0",
         "печатьЧ?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameHolders({{c.program, 7}}, kEnglishWords), c.shown + " (pid 7)") << c.name;
    }
}

TEST(PortOpenRefusal, ReadsThePortAndTheSystemCodeOutOfTheDriversMessage) {
    struct Case {
        std::u16string port;
        uint32_t code;
    };
    // The port is returned as it stands, whatever its form. 4294967295 is the largest code 32 bits
    // hold.
    const Case cases[] = {
        {u"/dev/ttyUSB0", 16},
        {u"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", 16},
        {u"/dev/ttyS6", 2},
        {u"COM7", 5},
        {u"/dev/ttyACM0", 4294967295U},
    };
    for (const Case& c : cases) {
        const std::optional<SystemFailure> refusal =
            PortOpenRefusal(messages::PortOpenFailed(c.port, c.code));
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(refusal.has_value()) << c.code;
        EXPECT_EQ(refusal->operation, SystemOperation::OpenPort);
        EXPECT_EQ(refusal->port, c.port);
        EXPECT_EQ(refusal->code, c.code);
    }
}

TEST(PortOpenRefusal, RecognisesNoOtherMessage) {
    // The whole text must match: a trailing space or second bracket is enough to refuse it. The
    // number must be in plain decimal form, so 016 and -16 fail, and 4294967296 is one more than
    // 32 bits hold.
    const std::u16string others[] = {
        u"",
        messages::PortConfigureFailed(u"/dev/ttyUSB0", 16),
        messages::PortReadFailed(16),
        messages::NotAcknowledged(u"002="),
        std::u16string(messages::kNotConnected),
        messages::PortOpenFailed(u"/dev/ttyUSB0", 16) + u" ",
        messages::PortOpenFailed(u"/dev/ttyUSB0", 16) + u")",
        u"Не удалось открыть /dev/ttyUSB0 (Windows 16)",
        u"Не удалось открыть /dev/ttyUSB0 (Linux )",
        u"Не удалось открыть /dev/ttyUSB0 (Linux 016)",
        u"Не удалось открыть /dev/ttyUSB0 (Linux -16)",
        u"Не удалось открыть /dev/ttyUSB0 (Linux 4294967296)",
        u"Не удалось открыть /dev/ttyUSB0 Linux 16)",
        u"Не удалось открыть (Linux 16)",
    };
    for (const std::u16string& message : others) {
        EXPECT_FALSE(PortOpenRefusal(message).has_value())
            << std::string(message.begin(), message.end());
    }
}

}  // namespace
}  // namespace quorin::hostcli

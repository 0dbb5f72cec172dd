#include "host_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::hostcli {
namespace {

using Arguments = std::vector<std::string>;

std::string Describe(const std::vector<SettingArgument>& settings) {
    std::string text;
    for (const SettingArgument& setting : settings) {
        if (!text.empty()) text += " ";
        text += std::string(setting.name.begin(), setting.name.end()) + "=" + setting.value +
                (setting.isBoolean ? "(boolean)" : "");
    }
    return text;
}

TEST(HostCommandLine, ReadsEachCommandWithItsOptions) {
    struct Case {
        Arguments arguments;
        HostCommand command;
        std::string settings;
        std::string document;
        std::string library;
        std::string language;
    };
    const Case cases[] = {
        {{"info"}, HostCommand::kInfo, "", "", "", ""},
        {{"parameters", "--language", "en"}, HostCommand::kParameters, "", "", "", "en"},
        {{"test", "--port", "COM7"}, HostCommand::kTest, "ComPort=COM7", "", "", ""},
        {{"test", "--line-length=56", "--baud", "9600", "--port=COM3"},
         HostCommand::kTest,
         "ComPort=COM3 BaudRate=9600 LineLength=56",
         "",
         "",
         ""},
        {{"--library", "/opt/q/QuorinReceiptPrinter-x64.so", "print", "--cut", "--feed", "8",
          "receipt.xml", "--port", "COM200"},
         HostCommand::kPrint,
         "ComPort=COM200 FeedLines=8 CutPaper=true(boolean)",
         "receipt.xml",
         "/opt/q/QuorinReceiptPrinter-x64.so",
         ""},
        {{"print", "--", "--odd name.xml"}, HostCommand::kPrint, "", "--odd name.xml", "", ""},
        {{"print", "чек.xml"}, HostCommand::kPrint, "", "чек.xml", "", ""},
        {{"test", "--baud", ""}, HostCommand::kTest, "BaudRate=", "", "", ""},
        {{"info", "--help"}, HostCommand::kHelp, "", "", "", ""},
        {{"print", "--version"}, HostCommand::kVersion, "", "", "", ""},
        {{"help"}, HostCommand::kHelp, "", "", "", ""},
    };
    for (const Case& c : cases) {
        const HostRequest request = ParseCommandLine(c.arguments);
        const std::string label = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(request.command, c.command) << label;
        EXPECT_EQ(Describe(request.settings), c.settings) << label;
        EXPECT_EQ(request.documentPath, c.document) << label;
        EXPECT_EQ(request.libraryPath, c.library) << label;
        EXPECT_EQ(request.languageCode, c.language) << label;
    }
}

TEST(HostCommandLine, ValuesReachTheDriverAsTypedSoItJudgesThem) {
    const HostRequest request =
        ParseCommandLine({"test", "--port", "com07", "--baud", "9600.5", "--line-length", "-1"});
    EXPECT_EQ(Describe(request.settings), "ComPort=com07 BaudRate=9600.5 LineLength=-1");
}

TEST(HostCommandLine, RefusesWhatCannotBeCarriedOutWithAMessage) {
    struct Case {
        Arguments arguments;
        std::string message;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{"--port", "COM7"}, "no command given"},
        {{"prnt", "x.xml"}, "unknown command 'prnt'"},
        {{"test", "--speed", "9600"}, "unknown option '--speed'"},
        {{"test", "--port"}, "--port needs a value"},
        {{"test", "--port", "COM1", "--port=COM2"}, "--port given twice"},
        {{"print", "--cut=yes", "x.xml"}, "--cut takes no value"},
        {{"print", "--cut", "--cut", "x.xml"}, "--cut given twice"},
        {{"print"}, "print needs the document file"},
        {{"print", "a.xml", "b.xml"}, "print takes one document file"},
        {{"info", "--port", "COM7"}, "--port applies only to the test and print commands"},
        {{"parameters", "--cut"}, "--cut applies only to the test and print commands"},
        {{"test", "receipt.xml"}, "unexpected argument 'receipt.xml'"},
        {{"info", "--library"}, "--library needs a value"},
        {{"info", "--library="}, "--library needs a path"},
        {{"info", "--library", "a.so", "--library", "b.so"}, "--library given twice"},
        {{"info", "--language="}, "--language needs a code"},
        {{"help", "print"}, "help takes no further arguments"},
        {{"info", "--help=all"}, "--help takes no value"},
    };
    for (const Case& c : cases) {
        try {
            ParseCommandLine(c.arguments);
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.arguments);
        } catch (const CommandLineError& error) {
            EXPECT_EQ(error.message, c.message) << ::testing::PrintToString(c.arguments);
        }
    }
}

TEST(HostCommandLine, UsageNamesEveryCommandAndOption) {
    const std::string usage = UsageText();
    for (const char* word :
         {"info", "parameters", "test", "print", "--port", "--baud", "--line-length", "--feed",
          "--cut", "--library", "--language", "--help", "--version", "Exit status"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace quorin::hostcli

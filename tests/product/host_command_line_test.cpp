/*
 * Checks how the tool's arguments become a request, or a refusal with a message, and which
 * language the tool speaks. ParseCommandLine reads the arguments and throws CommandLineError for
 * what cannot be carried out. The error holds the choice of wording and the values to put in it,
 * and Explain joins them using a Words table. LanguageAsked looks through the same arguments
 * separately, so even a refused command line has a language to be answered in.
 */
#include "host_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::hostcli {
namespace {

using Arguments = std::vector<std::string>;

// Puts the settings on one line in the order the request holds them, so a comparison also checks
// that order. The mark after a value tells a true boolean from the text "true".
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
    // Settings come out in a fixed order, not as typed: --line-length, --baud and --port in that
    // order still give ComPort, BaudRate, LineLength. Options may stand before or after the
    // command. After "--" a word starting with dashes is a file name, and --help or --version
    // replaces the command it follows.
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

// The parser does not check or tidy setting values: lower case, a fraction and a negative number
// all pass through unchanged. An empty value is kept as well, so it differs from an option that
// was not given.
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
    // A value may be missing or empty, and the two are told apart: "--library" needs a value,
    // "--library=" needs a path. Unlike --baud, the items of --speeds are judged here, because the
    // request holds them as numbers; 300 and 230400 lie outside 1200 to 115200. An option that
    // exists but belongs to another command gets its own message, not "unknown option".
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
        {{"info", "--port", "COM7"}, "--port does not apply to the info command"},
        {{"parameters", "--cut"}, "--cut does not apply to the parameters command"},
        {{"status", "--feed", "3"}, "--feed does not apply to the status command"},
        {{"scan", "--port", "COM1"}, "--port does not apply to the scan command"},
        {{"info", "--trace"}, "--trace does not apply to the info command"},
        {{"scan", "--trace"}, "--trace does not apply to the scan command"},
        {{"test", "--trace", "--trace"}, "--trace given twice"},
        {{"test", "--trace=yes"}, "--trace takes no value"},
        {{"test", "--ports", "COM1"}, "--ports does not apply to the test command"},
        {{"status", "--speeds", "9600"}, "--speeds does not apply to the status command"},
        {{"scan", "--speeds", "9600,abc"}, "not a line speed from 1200 to 115200: 'abc'"},
        {{"scan", "--speeds", "300"}, "not a line speed from 1200 to 115200: '300'"},
        {{"scan", "--speeds", "230400"}, "not a line speed from 1200 to 115200: '230400'"},
        {{"scan", "--speeds", ","}, "--speeds needs at least one item"},
        {{"scan", "--ports", ""}, "--ports needs at least one item"},
        {{"--language", "de", "info"}, "unknown language 'de'; quorin-host speaks en, ru"},
        {{"--language=kk", "info"}, "unknown language 'kk'; quorin-host speaks en, ru"},
        {{"--language", "e", "info"}, "unknown language 'e'; quorin-host speaks en, ru"},
        {{"--language", "english", "info"},
         "unknown language 'english'; quorin-host speaks en, ru"},
        {{"scan", "--ports", "COM1", "--ports", "COM2"}, "--ports given twice"},
        {{"scan", "COM1"}, "unexpected argument 'COM1'"},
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
            // Reached only when nothing was thrown. It records the failure and lets the loop go
            // on, so one run lists all the command lines wrongly accepted.
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.arguments);
        } catch (const CommandLineError& error) {
            // The English table is named outright, so the expected texts do not depend on the
            // --language some of the cases contain.
            EXPECT_EQ(Explain(error, kEnglishWords), c.message)
                << ::testing::PrintToString(c.arguments);
        }
    }
}

// The usage text is written separately for each language, so a new command or option has to be
// added to both tables and to this list.
TEST(HostCommandLine, UsageNamesEveryCommandAndOptionInBothLanguages) {
    for (const Words* words : {&kEnglishWords, &kRussianWords}) {
        const std::string usage(words->usage);
        for (const char* word :
             {"info", "parameters", "test", "print", "status", "scan", "--port", "--baud",
              "--line-length", "--feed", "--cut", "--trace", "--ports", "--speeds", "--library",
              "--language", "--help", "--version", "130"}) {
            EXPECT_NE(usage.find(word), std::string::npos) << word;
        }
    }
}

TEST(HostCommandLine, ScanTakesPortsAsGivenAndTriesSpeedsFastestFirst) {
    const HostRequest plain = ParseCommandLine({"scan"});
    EXPECT_EQ(plain.command, HostCommand::kScan);
    // An empty list of ports means none were named, while the speeds are filled in with the full
    // standard list, 115200 down to 1200.
    EXPECT_TRUE(plain.scanPorts.empty());
    EXPECT_EQ(plain.scanSpeeds, StandardLineSpeeds());
    EXPECT_EQ(StandardLineSpeeds().front(), 115200U);
    EXPECT_EQ(StandardLineSpeeds().back(), 1200U);

    // The two lists are treated differently. Ports keep their order and only the empty item
    // between the commas is dropped. Speeds are sorted downwards without repeats, so
    // 9600,115200,9600 becomes 115200, 9600.
    const HostRequest chosen = ParseCommandLine(
        {"scan", "--ports", "COM3,,/dev/ttyUSB0,COM1", "--speeds=9600,115200,9600"});
    EXPECT_EQ(chosen.scanPorts, (std::vector<std::string>{"COM3", "/dev/ttyUSB0", "COM1"}));
    EXPECT_EQ(chosen.scanSpeeds, (std::vector<uint32_t>{115200, 9600}));

    const HostRequest status = ParseCommandLine({"status", "--port", "COM2", "--trace"});
    EXPECT_EQ(status.command, HostCommand::kStatus);
    EXPECT_TRUE(status.trace);
    EXPECT_EQ(Describe(status.settings), "ComPort=COM2");
}

TEST(HostCommandLine, SpeaksEnglishAndRussianAloneOrBeforeARegion) {
    // Two letters in either case decide, and whatever follows must be set off by a hyphen or an
    // underscore. So en_GB.UTF-8 passes, while "rus" and "en US" do not.
    for (const char* code : {"en", "ru", "EN", "Ru", "ru_RU", "RU_ru", "en-US", "en_GB.UTF-8"}) {
        EXPECT_TRUE(SpeaksLanguage(code)) << code;
    }
    for (const char* code : {"", "e", "de", "kk", "english", "rus", "en US"}) {
        EXPECT_FALSE(SpeaksLanguage(code)) << code;
    }
}

TEST(HostCommandLine, TheToolSpeaksTheLanguageTheDriverWouldChoose) {
    struct Case {
        Arguments arguments;
        const Words* words;
    };
    // With no language asked for, the tool speaks Russian; with one it does not know, English. A
    // misspelt command does not hide the language, and "--language" after "--" is an ordinary
    // argument, which leaves Russian.
    const Case cases[] = {
        {{"info"}, &kRussianWords},
        {{"--language", "ru", "info"}, &kRussianWords},
        {{"--language=RU_ru", "info"}, &kRussianWords},
        {{"--language", "en", "prnt"}, &kEnglishWords},
        {{"info", "--language=kk"}, &kEnglishWords},
        {{"--language", "e", "info"}, &kEnglishWords},
        {{"print", "--", "--language", "en"}, &kRussianWords},
    };
    for (const Case& c : cases) {
        // Compares addresses: WordsFor must return one of the two shared tables itself, not a
        // copy.
        EXPECT_EQ(&WordsFor(LanguageAsked(c.arguments)), c.words)
            << ::testing::PrintToString(c.arguments);
    }
    // The error names its wording by a pointer to a member of Words, so the same error can be
    // explained in either language after it was thrown.
    EXPECT_EQ(Explain(CommandLineError{&Words::unknownCommand, "prnt", ""}, kRussianWords),
              "неизвестная команда 'prnt'");
    // A placeholder without a value stays in the text as it is, and running short of values is no
    // error.
    EXPECT_EQ(Fill("{} and {}", {"a"}), "a and {}");
}

}  // namespace
}  // namespace quorin::hostcli

// The printer as a program: how it comes up, how it tells a script where it is, and how it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "printer_under_test.h"

namespace vprinter_test {
namespace {

// The process id keeps test programs running side by side apart: process 4321 asking for "COM7"
// gets vprinter-4321-COM7. Nothing is created, and the path lies outside the printer's own folder,
// so it is not removed with it.
std::filesystem::path FreshPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("vprinter-" + std::to_string(getpid()) + "-" + name);
}

TEST(VirtualPrinterProcess, LinkPointsToThePortWhileRunningAndGoesAtExit) {
    const std::filesystem::path link = FreshPath("COM7");
    // Clears a leftover from an earlier process with the same id; removing a path that doesn't
    // exist is not an error.
    std::filesystem::remove(link);
    {
        PrinterUnderTest printer({{"--link", link.string()}, "", true});
        ASSERT_TRUE(printer.Ready());
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), printer.SlavePath());
        // The path on standard output is the one a script reads to find the port.
        EXPECT_EQ(printer.ReadFile("stdout"), printer.SlavePath() + "\n");

        // Stopping explicitly, inside the block, leaves the folder in place for the checks on the
        // ready file and the log; the destructor would delete it.
        EXPECT_EQ(printer.Stop(), 0);
        // symlink_status looks at the link itself. Plain exists() follows it, so a link left
        // dangling would pass for one that was removed.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
        EXPECT_FALSE(std::filesystem::exists(printer.File("ready")));
        EXPECT_NE(printer.ReadFile("log").find("stopped by a signal"), std::string::npos);
    }
}

TEST(VirtualPrinterProcess, StaleLinkIsReplaced) {
    const std::filesystem::path link = FreshPath("stale");
    std::filesystem::remove(link);
    // The target does not exist, so the link dangles as one left by a dead printer would: the name
    // is taken although exists() on it says false.
    std::filesystem::create_symlink("/nonexistent/port", link);
    PrinterUnderTest printer({{"--link", link.string()}, "", false});
    ASSERT_TRUE(printer.Ready());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), printer.SlavePath());
    EXPECT_EQ(printer.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// Exit status 1 sets this refusal apart from the 2 that malformed options give. Reading the
// content back shows that the file was neither replaced nor truncated.
TEST(VirtualPrinterProcess, LinkNeverReplacesAnOrdinaryFile) {
    const std::filesystem::path file = FreshPath("precious");
    std::ofstream(file) << "keep me";
    const RunResult result = RunToEnd({"--link", file.string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.error_output.find("exists and is not a symbolic link"), std::string::npos);
    std::string content;
    std::getline(std::ifstream(file), content);
    EXPECT_EQ(content, "keep me");
    std::filesystem::remove(file);
}

TEST(VirtualPrinterProcess, EachStopSignalEndsCleanlyWithThePreviewWritten) {
    // Each signal gets a fresh printer with its own folder, so a preview from one round can't
    // satisfy the next.
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        PrinterUnderTest printer;
        ASSERT_TRUE(printer.Ready());
        ASSERT_EQ(printer.Exchange(42, "kept\t0\t0\t0\t0\t0\t"), "0\t");
        // The preview has to be missing before the stop; otherwise finding it afterwards would not
        // show that stopping wrote it.
        EXPECT_FALSE(std::filesystem::exists(printer.File("png")));
        EXPECT_EQ(printer.Stop(signal_number), 0);
        EXPECT_TRUE(std::filesystem::exists(printer.File("png")));
        EXPECT_EQ(printer.ReadFile("output"), "kept\n");
    }
}

// No signal is sent here. The cut (46) is answered first, then the port is closed, and the process
// has to end by itself with status 0 within the patience.
TEST(VirtualPrinterProcess, ExitAfterCutEndsOnceTheCutIsAnsweredAndThePortClosed) {
    PrinterUnderTest printer({{"--exit-after-cut"}, "", true});
    ASSERT_TRUE(printer.Ready());
    ASSERT_EQ(printer.Exchange(42, "last\t0\t0\t0\t0\t0\t"), "0\t");
    ASSERT_EQ(printer.Exchange(46, ""), "0\t");
    printer.ClosePort();
    EXPECT_EQ(printer.WaitForExit(), 0);
    EXPECT_TRUE(std::filesystem::exists(printer.File("png")));
    EXPECT_NE(printer.ReadFile("log").find("stopped after the cut"), std::string::npos);
}

// Each case pairs arguments with the message expected on standard error, which also labels the
// trace. The status "00 11", for example, has two bytes where eight are needed, and the "ä" in the
// model name does not exist in code page 1251. Every case must give status 2 and the usage text.
TEST(VirtualPrinterProcess, BadOptionsStopWithUsage) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--columns", "wide"}, "--columns needs a number from 0 to 9999, not \"wide\""},
        {{"--columns"}, "--columns needs a value"},
        {{"--status", "00 11"}, "--status needs 8 bytes in hexadecimal"},
        {{"--model", "Käse"}, "--model has characters outside code page 1251"},
        {{"--pace-baud", "0"}, "--pace-baud needs a number from 1 to 4000000"},
        {{"--exit-after-cut=yes"}, "--exit-after-cut takes no value"},
        {{"--colour"}, "unknown option --colour"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const RunResult result = RunToEnd(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.error_output.find(message), std::string::npos) << result.error_output;
        EXPECT_NE(result.error_output.find("usage: quorin-virtual-printer"), std::string::npos);
    }
}

TEST(VirtualPrinterProcess, OptionsAlsoTakeTheirValueAfterAnEqualsSign) {
    // Both values differ from the 48 columns and the ZORM-100 that a printer without these options
    // reports, so an ignored option would show in the replies.
    PrinterUnderTest printer({{"--columns=40", "--model=ZORM-K"}, "", false});
    ASSERT_TRUE(printer.Ready());
    EXPECT_EQ(printer.Exchange(255, "PrintColumns\t0\t\t"), "0\t40\t");
    EXPECT_EQ(printer.Exchange(90, "1\t"), "0\tZORM-K\t");
}

}  // namespace
}  // namespace vprinter_test

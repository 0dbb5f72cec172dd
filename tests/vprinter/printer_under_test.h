#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/printer_link.h"

namespace vprinter_test {

// Upper bound for anything the printer is expected to do; only a broken printer makes a test
// wait this long.
inline constexpr std::chrono::seconds kPatience{10};

// The virtual printer running as a child process on its own pseudo-terminal, with its files in a
// private temporary folder, and the test holding the port's other end like a driver would.
class PrinterUnderTest {
public:
    struct Setup {
        std::vector<std::string> arguments;
        std::string script;      // written to a file and passed with --script when not empty
        bool with_files = true;  // --log, --output and --png into the temporary folder
    };

    explicit PrinterUnderTest(Setup setup);
    PrinterUnderTest() : PrinterUnderTest(Setup{}) {}
    ~PrinterUnderTest();
    PrinterUnderTest(const PrinterUnderTest&) = delete;
    PrinterUnderTest& operator=(const PrinterUnderTest&) = delete;

    // False when the printer did not come up; the reason went to the test log.
    bool Ready() const { return port_ >= 0; }

    // Raw bytes on the port, for frames written out byte for byte in the test.
    void Send(const std::string& bytes);
    // Reads exactly `count` bytes; fewer only when the patience ran out (a failure is recorded).
    std::string Read(std::size_t count);

    // One command through the driver's own link on the same port, as a host sends it; the DATA
    // of the reply it accepted. The driver checks the frame, so the test need not.
    std::string Exchange(std::uint16_t command, const std::string& data);

    // Closes the test's ends of the port, as a driver does when it is done.
    void ClosePort();

    // Sends the signal, then returns the exit status; nothing if it did not end in time.
    std::optional<int> Stop(int signal_number = SIGTERM);
    // Waits for the process to end on its own.
    std::optional<int> WaitForExit();

    std::filesystem::path File(const std::string& name) const { return folder_ / name; }
    std::string ReadFile(const std::string& name) const;
    // Polls the file until it holds `text`; false when the patience ran out.
    bool WaitForText(const std::string& name, const std::string& text) const;
    const std::string& SlavePath() const { return slave_path_; }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = -1;
    std::string slave_path_;
    std::uint32_t baud_ = 115200;
    std::optional<quorin::PrinterLink> link_;  // opened by the first exchange
};

std::string PrinterBinary();

struct RunResult {
    int exit_code = -1;
    std::string error_output;
};
// Runs the printer with arguments that should make it stop at once (bad options or script).
RunResult RunToEnd(const std::vector<std::string>& arguments, const std::string& script = "");

}  // namespace vprinter_test

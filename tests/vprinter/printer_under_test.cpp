/*
 * Starts the printer program as a child process in a temporary folder of its own and lets a test
 * talk to it over its terminal. One path runs the program to its end for an exit code and error
 * text; the other keeps it running behind an object that owns the process, the folder, a raw port
 * and a driver link opened on demand. Files in the folder carry the script in and the ready
 * signal, log and output back. Waits for the program poll against a deadline, so a hung printer
 * fails a test instead of blocking it.
 */
#include "printer_under_test.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/driver_error.h"
#include "platform/posix/terminal_device.h"
#include "support/host_fixture.h"

// POSIX leaves it to the program to declare this variable; the child gets the test's own
// environment through it.
extern char** environ;

namespace vprinter_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollStep{10};

// mkdtemp writes the unique suffix over the XXXXXX in place, so the pattern has to be a writable
// string. On failure the path is empty, which the destructor checks before removing anything.
std::filesystem::path MakeFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vprinter-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return {};
    }
    return pattern;
}

}  // namespace

std::string PrinterBinary() { return QUORIN_VIRTUAL_PRINTER_PATH; }

RunResult RunToEnd(const std::vector<std::string>& arguments, const std::string& script) {
    const std::filesystem::path folder = MakeFolder();
    std::vector<std::string> command = {PrinterBinary()};
    if (!script.empty()) {
        std::ofstream(folder / "script") << script;
        command.push_back("--script");
        command.push_back((folder / "script").string());
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of the command, which must not grow or change until the
    // spawn is done.
    std::vector<char*> argv;
    for (auto& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // A file takes any amount of error text, whereas an unread pipe could fill up and block the
    // child.
    const std::string error_path = (folder / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    RunResult result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop can watch the
        // deadline. After the kill, the blocking wait reaps the child and fills in the status.
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "the printer kept running";
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(kPollStep);
        }
        // A child ended by a signal, including the kill above, gives -1, which no normal exit can
        // produce.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ostringstream text;
        text << std::ifstream(error_path).rdbuf();
        result.error_output = text.str();
    } else {
        ADD_FAILURE() << "cannot start " << argv[0];
    }
    posix_spawn_file_actions_destroy(&actions);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

// A failure here is recorded in the test and ends the constructor early, leaving the object partly
// set up but still fit to be destroyed.
PrinterUnderTest::PrinterUnderTest(Setup setup) : folder_(MakeFolder()) {
    std::vector<std::string> arguments = {PrinterBinary(), "--ready-file", File("ready").string()};
    if (setup.with_files) {
        for (const char* kind : {"log", "output", "png"}) {
            arguments.push_back(std::string("--") + kind);
            arguments.push_back(File(kind).string());
        }
    }
    if (!setup.script.empty()) {
        std::ofstream(File("script")) << setup.script;
        arguments.push_back("--script");
        arguments.push_back(File("script").string());
    }
    arguments.insert(arguments.end(), setup.arguments.begin(), setup.arguments.end());
    // The driver's link waits as long as a line at the printer's pace needs.
    for (std::size_t i = 0; i + 1 < setup.arguments.size(); ++i) {
        // The bound i + 1 keeps the value after the option within range and also copes with an
        // empty list. If the option is repeated, the last value counts.
        if (setup.arguments[i] == "--pace-baud") {
            baud_ = static_cast<std::uint32_t>(std::stoul(setup.arguments[i + 1]));
        }
    }

    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, File("stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, File("stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << argv[0];
        return;
    }

    const auto deadline = Clock::now() + kPatience;
    // Watching for the child's exit as well as the ready file reports a failed start at once, with
    // its error text, rather than after the full wait.
    while (!std::filesystem::exists(File("ready"))) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped, so its number may be reused; -1 keeps the destructor from
            // signalling a stranger.
            pid_ = -1;
            ADD_FAILURE() << "the printer ended before it was ready: " << ReadFile("stderr");
            return;
        }
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the printer did not get ready";
            return;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    std::getline(std::ifstream(File("ready")), slave_path_);
    // O_NOCTTY keeps this terminal from becoming the test's controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of programs spawned later.
    port_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (port_ < 0 || tcgetattr(port_, &settings) != 0) {
        ADD_FAILURE() << "cannot open the printer's port " << slave_path_;
        return;
    }
    // In raw mode frame bytes pass unchanged. Otherwise the terminal would hold input until a
    // newline and treat control bytes such as 0x03 as commands.
    cfmakeraw(&settings);
    tcsetattr(port_, TCSANOW, &settings);
}

PrinterUnderTest::~PrinterUnderTest() {
    link_.reset();
    if (pid_ > 0) {
        // SIGKILL cannot be ignored, so the blocking wait ends. The folder is removed only
        // afterwards, when the printer can no longer write to it.
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (port_ >= 0) {
        close(port_);
    }
    std::error_code ignored;
    if (!folder_.empty()) {
        std::filesystem::remove_all(folder_, ignored);
    }
}

void PrinterUnderTest::Send(const std::string& bytes) {
    // A short write fails the test too, but the assertion leaves only this function and the caller
    // carries on.
    ASSERT_EQ(write(port_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// One deadline covers all the bytes, however many pieces they come in. On failure the bytes
// received so far are returned.
std::string PrinterUnderTest::Read(std::size_t count) {
    std::string bytes;
    const auto deadline = Clock::now() + kPatience;
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{port_, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            ADD_FAILURE() << "the printer sent " << bytes.size() << " of " << count
                          << " expected bytes";
            return bytes;
        }
        char buffer[512];
        // Never takes more than was asked for: with 20 of 27 bytes in, it reads at most 7, and
        // what follows stays for the next call.
        const ssize_t got = read(port_, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (got <= 0 && errno != EINTR && errno != EAGAIN) {
            ADD_FAILURE() << "the printer's line closed after " << bytes.size() << " of " << count
                          << " expected bytes";
            return bytes;
        }
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return bytes;
}

std::string PrinterUnderTest::Exchange(std::uint16_t command, const std::string& data) {
    try {
        // The link is opened on first use and kept, since a new one would begin again at the first
        // sequence number.
        if (!link_) {
            link_.emplace(quorin::platform::OpenTerminalDevice(slave_path_, baud_),
                          quorin::line::SystemLinkServices().Clock(), baud_,
                          quorin::frame::kFirstSequence);
        }
        return quorin::ExchangeFrame(*link_, command, data).data;
    } catch (const quorin::DriverError& error) {
        ADD_FAILURE() << "command " << command << ": " << quorin::testing::Utf8(error.message());
        return {};
    }
}

// Frees the terminal for another host while the printer runs on. Send and Read cannot be used
// afterwards.
void PrinterUnderTest::ClosePort() {
    link_.reset();
    if (port_ >= 0) {
        close(port_);
        port_ = -1;
    }
}

// Gives the exit code, or 128 plus the signal number: 137 for SIGKILL, which is 9. No value means
// the time ran out, which also fails the test, or there was no process to wait for.
std::optional<int> PrinterUnderTest::WaitForExit() {
    const auto deadline = Clock::now() + kPatience;
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the printer did not end";
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return std::nullopt;
}

std::optional<int> PrinterUnderTest::Stop(int signal_number) {
    // The guard matters because kill with -1 would signal every process the user may reach.
    if (pid_ <= 0) {
        return std::nullopt;
    }
    kill(pid_, signal_number);
    return WaitForExit();
}

// A missing file reads as empty text, so callers can poll a file before the printer has created
// it.
std::string PrinterUnderTest::ReadFile(const std::string& name) const {
    std::ifstream file(File(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace vprinter_test

namespace vprinter_test {

// Running out of time only returns false and records no failure, so the caller must check the
// result.
bool PrinterUnderTest::WaitForText(const std::string& name, const std::string& text) const {
    const auto deadline = Clock::now() + kPatience;
    while (ReadFile(name).find(text) == std::string::npos) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

}  // namespace vprinter_test

/*
 * Runs the virtual printer as a child process and talks to it through files in one folder. The
 * constructor starts it and polls its ready file for the device path; the log and paper are read
 * afresh on each request. The file also holds the process, file and temporary folder helpers this
 * rests on. The folder has to exist before the start and last as long as the process.
 */
#include "support/printer_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quorin::testing {

namespace {

// Empty lines are kept, and so is a last piece without a newline, so a file still being written
// can yield a partial last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

}  // namespace

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields no characters, so callers can poll for one that does not
    // exist yet.
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorin-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, hence the writable string. On failure
    // the path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of a destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

pid_t StartProcess(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn needs a null pointer at the end of the list. The others borrow the caller's
    // strings, which live through the call.
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added, so standard output is already the file when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

void StopProcess(pid_t pid, int signal) {
    // kill gives zero and negative ids a wider meaning, -1 being every process it may signal, so
    // an id from a failed start must not get there.
    if (pid <= 0) return;
    kill(pid, signal);
    int status = 0;
    // Waiting also reaps the child, so no zombie is left.
    waitpid(pid, &status, 0);
}

PrinterProgram::PrinterProgram(const std::string& program, const std::filesystem::path& folder,
                               const std::vector<std::string>& options)
    : folder_(folder) {
    std::vector<std::string> argv = {program,
                                     "--ready-file",
                                     (folder / "ready").string(),
                                     "--log",
                                     (folder / "log").string(),
                                     "--output",
                                     (folder / "paper").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = StartProcess(argv, folder / "printer.out");
    if (pid_ < 0) {
        problem_ = "cannot start " + program;
        return;
    }
    // The ready file appears whole once the printer answers.
    for (int wait = 0; wait < 500 && devicePath_.empty(); ++wait) {
        // Up to 500 tries 10 ms apart give the program about five seconds. The first line of the
        // file is the device path.
        const std::vector<std::string> ready = Lines(FileText(folder / "ready"));
        if (!ready.empty()) devicePath_ = ready.front();
        if (devicePath_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (devicePath_.empty())
        problem_ = "the printer did not get ready: " + FileText(folder / "printer.out");
}

PrinterProgram::~PrinterProgram() { StopProcess(pid_, SIGTERM); }

std::vector<std::string> PrinterProgram::LogLines() const {
    std::vector<std::string> lines = Lines(FileText(folder_ / "log"));
    // An empty log has no first line to drop, and erasing from an empty vector would be undefined.
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

std::vector<std::string> PrinterProgram::PaperLines() const {
    return Lines(FileText(folder_ / "paper"));
}

}  // namespace quorin::testing

#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorin::testing {

// The virtual printer program (tools/virtual-printer) in a process of its own on a new
// pseudo-terminal, its exchange log and paper written into `folder`. For tests that need the
// printer where another program reaches it (a serial server) and its pace as a real line's.
// Stopped, and waited for, when destroyed.
class PrinterProgram {
public:
    PrinterProgram(const std::string& program, const std::filesystem::path& folder,
                   const std::vector<std::string>& options);
    PrinterProgram(const PrinterProgram&) = delete;
    PrinterProgram& operator=(const PrinterProgram&) = delete;
    ~PrinterProgram();

    // Empty when the program did not get ready (the reason is in `problem()`).
    const std::string& devicePath() const { return devicePath_; }
    const std::string& problem() const { return problem_; }

    // The exchange log without its first line, and the paper, as written so far.
    std::vector<std::string> LogLines() const;
    std::vector<std::string> PaperLines() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path folder_;
    std::string devicePath_;
    std::string problem_;
};

// Reads a whole file; empty when it is not there.
std::string FileText(const std::filesystem::path& path);

// A folder of its own under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Starts `argv` with standard output and error into `output`; -1 when it could not be started.
pid_t StartProcess(const std::vector<std::string>& argv, const std::filesystem::path& output);
// Sends `signal` and waits for the process to end.
void StopProcess(pid_t pid, int signal);

}  // namespace quorin::testing

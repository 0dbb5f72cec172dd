#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace vprinter {

// One line per event on the wire, stamped with the seconds since the printer started, written
// through at once so a test or a person can follow it live.
class ExchangeLog {
public:
    ExchangeLog() = default;
    ~ExchangeLog();
    ExchangeLog(const ExchangeLog&) = delete;
    ExchangeLog& operator=(const ExchangeLog&) = delete;

    // Throws std::runtime_error when the file cannot be created.
    void Open(const std::string& path);
    void Line(const std::string& text);

private:
    std::FILE* file_ = nullptr;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace vprinter

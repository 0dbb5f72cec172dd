/*
 * Writes time-stamped lines to an optional log file; until Open has succeeded, Line does nothing.
 */
#include "exchange_log.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vprinter {

ExchangeLog::~ExchangeLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void ExchangeLog::Open(const std::string& path) {
    // Empties a log left from an earlier run.
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        throw std::runtime_error("cannot create the log " + path + ": " + std::strerror(errno));
    }
}

void ExchangeLog::Line(const std::string& text) {
    if (file_ == nullptr) {
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    // 12345 milliseconds are shown as 12.345, padded so that the lines align.
    std::fprintf(file_, "[%5lld.%03lld] %s\n", static_cast<long long>(elapsed.count() / 1000),
                 static_cast<long long>(elapsed.count() % 1000), text.c_str());
    std::fflush(file_);
}

}  // namespace vprinter

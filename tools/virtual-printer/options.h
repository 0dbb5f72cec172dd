/*
 * Turns the command line into one plain struct of settings; a bad argument surfaces as UsageError,
 * a type of its own so that callers can tell it from other runtime errors.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/virtual_printer.h"

namespace vprinter {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    PrinterConfig printer;
    std::string link_path;
    std::string ready_file;
    std::string script_path;
    std::string log_path;
    std::string output_path;
    std::string png_path;
    unsigned pace_baud = 0;
    bool exit_after_cut = false;
    bool help = false;
};

// Throws UsageError with a message for the user.
Options ParseOptions(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace vprinter

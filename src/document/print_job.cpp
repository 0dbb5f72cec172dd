#include "document/print_job.h"

#include <stdexcept>

namespace quorin {

PrintJob::PrintJob(std::initializer_list<PrintCommandView> commands) {
    size_t bytes = 0;
    for (const PrintCommandView& command : commands) bytes += command.data.size();
    Reserve(commands.size(), bytes);
    for (const PrintCommandView& command : commands) Add(command);
}

PrintCommandView PrintJob::at(size_t index) const {
    if (index >= size()) throw std::out_of_range("print job command index");
    return (*this)[index];
}

void PrintJob::Reserve(size_t commands, size_t bytes) {
    ends_.reserve(commands);
    bytes_.reserve(bytes);
}

void PrintJob::Add(PrintCommandView command) {
    StartCommand().append(command.data);
    FinishCommand(command.command);
}

bool PrintJob::operator==(const PrintJob& other) const {
    if (size() != other.size()) return false;
    for (size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

}  // namespace quorin

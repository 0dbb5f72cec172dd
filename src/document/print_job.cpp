#include "document/print_job.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quorin {

namespace {

// Room is filled before it is written, so within the capacity reserved it is made this much at a
// time: enough for a thousand lines, little enough that filling it costs nothing to speak of.
constexpr size_t kRoomStep = 64 * 1024;

}  // namespace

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

void PrintJob::MakeRoom(size_t bytes) {
    // Past the capacity only what is asked for is made, and the string's capacity grows
    // geometrically.
    const size_t step = std::min(bytes_.size() + kRoomStep, bytes_.capacity());
    bytes_.resize(std::max(bytes, step));
}

void PrintJob::Add(PrintCommandView command) {
    char* out = StartCommand(command.data.size());
    if (!command.data.empty()) std::memcpy(out, command.data.data(), command.data.size());
    FinishCommand(command.command, out + command.data.size());
}

bool PrintJob::operator==(const PrintJob& other) const {
    if (size() != other.size()) return false;
    for (size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

}  // namespace quorin

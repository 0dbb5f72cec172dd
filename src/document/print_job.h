#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

constexpr int32_t kTextLineCommand = 42;
constexpr int32_t kBarcodeCommand = 84;

// One printer command of a print job as it lies in the job: its code and its data exactly as it
// goes into the frame. The data stays valid while the job is neither changed nor destroyed.
struct PrintCommandView {
    int32_t command = 0;
    std::string_view data;

    bool operator==(const PrintCommandView&) const = default;
};

// A printer command that owns its data, for commands written out by hand.
struct PrintCommand {
    int32_t command = 0;
    std::string data;

    bool operator==(const PrintCommand&) const = default;
    operator PrintCommandView() const { return {command, data}; }
};

// The commands of one document in order. The data of all of them lies end to end in one buffer,
// so a job of thousands of lines is two allocations, not one per line.
class PrintJob {
public:
    // Reads the commands in order, each as a view.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PrintCommandView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = PrintCommandView;

        const_iterator() = default;
        const_iterator(const PrintJob* job, size_t index) : job_(job), index_(index) {}

        PrintCommandView operator*() const { return (*job_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const PrintJob* job_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = PrintCommandView;
    using size_type = size_t;

    PrintJob() = default;
    PrintJob(std::initializer_list<PrintCommandView> commands);

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    PrintCommandView operator[](size_t index) const {
        const size_t start = index == 0 ? 0 : ends_[index - 1].end;
        return {ends_[index].command,
                std::string_view(bytes_).substr(start, ends_[index].end - start)};
    }
    PrintCommandView at(size_t index) const;
    PrintCommandView front() const { return (*this)[0]; }
    PrintCommandView back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Room for about this many commands and bytes of data, so that a job of known size grows
    // without moving.
    void Reserve(size_t commands, size_t bytes);

    void Add(PrintCommandView command);

    // A command written in place: StartCommand makes room for at most `maxBytes` bytes of data
    // and returns where they go, and FinishCommand ends the command at `end`, within that room.
    // Whatever a StartCommand that was never finished (because writing failed) wrote is written
    // over by the next.
    char* StartCommand(size_t maxBytes) {
        const size_t used = UsedBytes();
        if (bytes_.size() - used < maxBytes) MakeRoom(used + maxBytes);
        return bytes_.data() + used;
    }
    void FinishCommand(int32_t command, const char* end) {
        const auto used = static_cast<size_t>(end - bytes_.data());
        if (used > UINT32_MAX) throw std::length_error("print job over 4 GiB");
        ends_.push_back({command, static_cast<uint32_t>(used)});
    }

    bool operator==(const PrintJob& other) const;

private:
    // Eight bytes a command on every build: a job is compiled from at most a few megabytes of
    // text, far from the 4 GiB an end can count.
    struct CommandEnd {
        int32_t command;
        uint32_t end;
    };
    static_assert(sizeof(CommandEnd) == 8);

    size_t UsedBytes() const { return ends_.empty() ? 0 : ends_.back().end; }
    void MakeRoom(size_t bytes);

    std::vector<CommandEnd> ends_;
    // The commands' data end to end, then room for the next command: its size runs ahead of the
    // data so that a command is written through a pointer, not appended a piece at a time.
    std::string bytes_;
};

}  // namespace quorin

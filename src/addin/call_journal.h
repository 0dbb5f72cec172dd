#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "addin/host_abi.h"
#include "addin/method_table.h"
#include "journal/component_journal.h"

namespace quorin {

// "LABEL:LENGTH:sha256:DIGEST" for a text the journal names without keeping: its length in
// UTF-16 units and the SHA-256 of its UTF-8 form, which a support person can take of the document
// the till meant to print.
std::string DigestOfText(std::string_view label, std::u16string_view text);

// Records the host's calls in the component's journal: the method by the name the host looked it
// up by, the arguments the method reads, and when it ends its result, what it wrote and its
// message. Reads only what the method itself reads or has written; changes nothing.
class CallJournal {
public:
    explicit CallJournal(journal::ComponentJournal& journal) : journal_(journal) {}

    // From the lookup slot, which takes no lock: which of its names the host knows a method by.
    void NoteLookup(long index, std::u16string_view name) noexcept;

    void Began(long index, const tVariant* arguments) noexcept;
    // `code` and `message` are the component's last error once the call has run. Flushes the
    // journal, so the call's record is on disk before the host learns how it ended.
    void Ended(long index, const tVariant& result, const tVariant* arguments, int32_t code,
               std::u16string_view message) noexcept;

private:
    std::string MethodName(const MethodRow& row) const;
    std::string DescribeArgument(const tVariant& argument, char role) const;

    journal::ComponentJournal& journal_;
    std::array<std::atomic<bool>, kMethodCount> russianName_{};
};

}  // namespace quorin

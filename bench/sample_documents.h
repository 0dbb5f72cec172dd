#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::bench {

// The documents the benchmarks compile: a till's receipt and generated receipts of a given
// length in UTF-16 code units.
std::u16string SmallReceipt();
std::u16string ReceiptOfUnits(size_t units);

// Documents a hostile or careless host may send, each failing or compiling in its own way: their
// names, and the text of one of them.
std::vector<std::string> HostileDocumentNames();
std::u16string HostileDocument(std::string_view name);

// A driver message as UTF-8 for the report.
std::string Utf8(std::u16string_view message);

}  // namespace quorin::bench

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorin::hostcli {

// The add-in library quorin-host loads from its own folder, chosen among the names there. The
// package names each library with its version (QuorinReceiptPrinter-x64-1.0.0.8.so) where the
// build names it plainly (QuorinReceiptPrinter-x64.so): the newest versioned one of the tool's own
// system and architecture wins, and the plain name is used when there is none.
std::string ChooseLibraryName(std::string_view plainName, const std::vector<std::string>& names);

}  // namespace quorin::hostcli

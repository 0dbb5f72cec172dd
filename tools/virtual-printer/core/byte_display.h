#pragma once

#include <string>
#include <string_view>

#include "core/wire_frame.h"

namespace vprinter {

// Printer bytes as a quoted, readable UTF-8 string: letters of code page 1251 as themselves,
// TAB as \t, other control and invisible bytes as \xNN.
std::string ShowBytes(std::string_view bytes);

// Bytes that are no text (line noise, broken frames): printable ASCII as itself, the rest as \xNN.
std::string ShowRawBytes(std::string_view bytes);

// "00 08 00 00 00 00 00 00"
std::string ShowStatus(const StatusBytes& status);

}  // namespace vprinter

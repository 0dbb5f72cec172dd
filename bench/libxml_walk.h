#pragma once

#include <cstddef>
#include <string>

namespace quorin::bench {

struct LibxmlWalk {
    bool wellFormed = false;
    size_t nodes = 0;
    size_t valueBytes = 0;
};

// libxml2's reader alone over a document: the driver's strict conversion to UTF-8 and its reader
// options, then every node read and every attribute value fetched. Throws on invalid UTF-16.
LibxmlWalk WalkWithLibxml(const std::u16string& text);

}  // namespace quorin::bench

#pragma once

#include <cstddef>
#include <string>

namespace quorin::bench {

// What a parser alone met in a document: every node read and every attribute value fetched.
struct ParserWalk {
    bool wellFormed = false;
    size_t nodes = 0;
    // UTF-16 units of the values for expat, UTF-8 bytes for libxml2.
    size_t valueUnits = 0;
};

// The add-in's parser (expat's UTF-16 variant) alone over the host's UTF-16 text, as the add-in
// creates it: every element, text piece, comment and instruction met, every attribute value
// fetched and measured. No suspension and no copies: the floor for what the add-in does.
ParserWalk WalkWithExpat(const std::u16string& text);

// The same, with each value's length found eight units at a time as the add-in finds it, where the
// walk above counts unit by unit as a plain client of the parser would.
ParserWalk WalkWithExpatCountingByBlocks(const std::u16string& text);

// libxml2's reader alone, as the add-in used it before: a strict conversion to UTF-8, then every
// node read and every attribute value fetched. Throws on invalid UTF-16.
ParserWalk WalkWithLibxml(const std::u16string& text);

}  // namespace quorin::bench

#pragma once

#include <cstdio>
#include <string>

#include "core/paper.h"

namespace vprinter {

// Plain-text rendering of the paper: text lines as printed, barcodes as "[TYPE value]", feeds as
// "[feed N]", cuts as a dashed line with "cut" in it.
class TextReceipt {
public:
    explicit TextReceipt(unsigned columns) : columns_(columns) {}
    ~TextReceipt();
    TextReceipt(const TextReceipt&) = delete;
    TextReceipt& operator=(const TextReceipt&) = delete;

    // Throws std::runtime_error when the file cannot be created.
    void Open(const std::string& path);
    void Add(const PaperEvent& event);

    static std::string Render(const PaperEvent& event, unsigned columns);

private:
    unsigned columns_;
    std::FILE* file_ = nullptr;
};

}  // namespace vprinter

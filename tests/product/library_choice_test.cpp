/*
 * Checks, from a table of folder listings, which file name ChooseLibraryName picks for a given
 * plain library name. The choice works on strings alone, so no row needs a file on disk.
 */
#include "library_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::hostcli {
namespace {

TEST(ChooseLibraryName, TakesTheNewestVersionedLibraryOfItsOwnKindElseThePlainName) {
    struct Case {
        const char* name;
        const char* plainName;
        std::vector<std::string> folder;
        const char* expected;
    };
    const Case cases[] = {
        {"the build's folder",
         "QuorinReceiptPrinter-x64.so",
         {"QuorinReceiptPrinter-x64.so", "quorin-host"},
         "QuorinReceiptPrinter-x64.so"},
        {"an empty folder", "QuorinReceiptPrinter-x64.so", {}, "QuorinReceiptPrinter-x64.so"},
        {"the package's folder",
         "QuorinReceiptPrinter-x64.dll",
         {"MANIFEST.XML", "QuorinReceiptPrinter-x86-1.0.0.8.dll",
          "QuorinReceiptPrinter-x64-1.0.0.8.dll", "QuorinReceiptPrinter-x64-1.0.0.8.so"},
         "QuorinReceiptPrinter-x64-1.0.0.8.dll"},
        {"a versioned library before the plain one",
         "QuorinReceiptPrinter-x86.so",
         {"QuorinReceiptPrinter-x86.so", "QuorinReceiptPrinter-x86-1.0.0.8.so"},
         "QuorinReceiptPrinter-x86-1.0.0.8.so"},
        {"versions compared as numbers",
         "QuorinReceiptPrinter-x64.so",
         {"QuorinReceiptPrinter-x64-1.0.0.10.so", "QuorinReceiptPrinter-x64-1.0.0.9.so",
          "QuorinReceiptPrinter-x64-1.0.0.8.so"},
         "QuorinReceiptPrinter-x64-1.0.0.10.so"},
        {"a longer version after its own start",
         "QuorinReceiptPrinter-x64.so",
         {"QuorinReceiptPrinter-x64-1.1.so", "QuorinReceiptPrinter-x64-1.1.1.so"},
         "QuorinReceiptPrinter-x64-1.1.1.so"},
        {"other architectures, debug files and other text left alone",
         "QuorinReceiptPrinter-x64.so",
         {"QuorinReceiptPrinter-x86-9.0.0.0.so", "QuorinReceiptPrinter-x64-9.0.0.0.so.debug",
          "QuorinReceiptPrinter-x64-new.so", "QuorinReceiptPrinter-x64-.so",
          "QuorinReceiptPrinter-x64-1..0.so", "QuorinReceiptPrinter-x64-1.0.so.1",
          "QuorinReceiptPrinter-x64-1.0.0.7.so"},
         "QuorinReceiptPrinter-x64-1.0.0.7.so"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseLibraryName(c.plainName, c.folder), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace quorin::hostcli

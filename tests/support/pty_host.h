/*
 * Drives the add-in through the calls its host would make, looking methods up by name and passing
 * variants, so a test can open, print and read the last error in one line each. Methods hand text
 * back by writing into their argument variants, which the helpers then read. Print takes the id
 * that Open returned.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "addin/add_in.h"
#include "line/line_opener.h"
#include "platform/posix/terminal_device.h"
#include "support/host_fixture.h"
#include "support/pty_printer.h"

namespace quorin::testing {

// The driver's methods as the host calls them.
class HostCalls {
public:
    explicit HostCalls(AddIn& component) : component_(component) {
        component_.setMemManager(&memory_);
    }

    // A refused host call fails the test at once. A method that ran but gave false, or a result
    // that is not boolean, only makes this return false.
    bool Call(const char16_t* name, std::vector<tVariant>& args) {
        tVariant result = EmptyVariant();
        EXPECT_TRUE(component_.CallAsFunc(component_.FindMethod(name), &result, args.data(),
                                          static_cast<long>(args.size())));
        return result.vt == VTYPE_BOOL && result.bVal;
    }

    // The device id Open gives, or empty when it failed.
    std::u16string Open() {
        std::vector<tVariant> open{EmptyVariant()};
        if (!Call(u"Open", open)) return {};
        return VariantText(open[0]);
    }

    bool Print(const std::u16string& id, const std::u16string& document) {
        std::vector<tVariant> args{StringVariant(id, texts), StringVariant(document, texts)};
        return Call(u"PrintTextDocument", args);
    }

    std::u16string LastErrorMessage() {
        std::vector<tVariant> args{EmptyVariant()};
        tVariant result = EmptyVariant();
        component_.CallAsFunc(component_.FindMethod(u"GetLastError"), &result, args.data(), 1);
        return VariantText(args[0]);
    }

    VariantStrings texts;

private:
    AddIn& component_;
    CountingMemoryManager memory_;
};

}  // namespace quorin::testing

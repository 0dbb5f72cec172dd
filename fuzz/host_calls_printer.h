/*
 * Turns fuzz input into printer behaviour, one step for each call of Script(). A step either
 * queues an answer on printer_ with Then(), or changes a field of printer_ or services_ that later
 * exchanges will meet. The code under test reaches both through the pointer from Services(), and
 * the same FuzzedDataProvider decides each step.
 */
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "core/reply_faults.h"
#include "support/fake_link_services.h"
#include "support/virtual_printer.h"

namespace quorin::fuzzing {

// The printer side of a host session: a virtual printer on COM7 (the default port) and another
// on COM3, behind fake system services on a virtual clock, whose next answers the input scripts.
class FuzzPrinter {
public:
    explicit FuzzPrinter(FuzzedDataProvider& input) : input_(input) {
        // Both port names lead to the one printer_, so its queued answers, status and columns are
        // shared between them.
        services_.Attach(u"COM7", printer_);
        services_.Attach(u"COM3", printer_);
    }

    // Points into this object, so the FuzzPrinter must outlive whatever uses the pointer.
    line::LinkServices* Services() { return &services_; }

    // The printer's answer to its next request, or a change of its status or columns.
    void Script() {
        using namespace testing;
        // Both ends are included: 13 has no case of its own and takes the default. Once the input
        // runs out the draw gives 0, so further calls queue Nak().
        switch (input_.ConsumeIntegralInRange(0, 13)) {
            case 0:
                printer_.Then(Nak());
                break;
            case 1:
                printer_.Then(Silence());
                break;
            case 2:
                printer_.Then(Refuse(input_.ConsumeIntegral<int32_t>()));
                break;
            case 3:
                printer_.Then(AnswerWith(input_.ConsumeRandomLengthString(64)));
                break;
            case 4:
                printer_.Then(
                    Defective(vprinter::kReplyFrameFaults[input_.ConsumeIntegralInRange<size_t>(
                        0, vprinter::kReplyFrameFaults.size() - 1)]));
                break;
            case 5:
                printer_.Then(SynBurst(input_.ConsumeIntegralInRange(1, 40), 400, Answer()));
                break;
            case 6:
                printer_.Then(LateReplyThen(Answer()));
                break;
            case 7:
                // Near the end of the input fewer than 8 bytes may come back, so a short or empty
                // status is also tried.
                printer_.status = input_.ConsumeBytesAsString(8);
                break;
            case 8:
                printer_.columns = input_.ConsumeRandomLengthString(5);
                break;
            case 9:
                printer_.model = input_.ConsumeRandomLengthString(40);
                break;
            case 10:
                printer_.errorTexts[input_.ConsumeIntegral<int32_t>()] =
                    input_.ConsumeRandomLengthString(40);
                break;
            case 11:
                // Unlike a queued answer, this setting stays until a later step draws it again.
                services_.failWrites = input_.ConsumeBool();
                break;
            case 12:
                if (input_.ConsumeBool()) {
                    services_.readFailureCode = 5;
                } else {
                    services_.readFailureCode.reset();
                }
                break;
            default:
                printer_.Then(After(input_.ConsumeIntegralInRange(0, 2000), Answer()));
                break;
        }
    }

private:
    FuzzedDataProvider& input_;
    // Declared before services_, which is handed it in the constructor, so it is destroyed after
    // it.
    testing::VirtualPrinter printer_;
    testing::FakeLinkServices services_;
};

}  // namespace quorin::fuzzing

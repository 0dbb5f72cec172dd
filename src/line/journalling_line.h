#pragma once

#include <memory>

#include "journal/component_journal.h"
#include "line/line_opener.h"

namespace quorin::line {

// The lines of `services`, each recorded in `journal` as it is opened and closed and as bytes
// cross it, while the journal is on when the line opens. What passes is never changed: the
// same bytes, the same results, the same failures. The printer link knows nothing of it.
class JournallingLinkServices final : public LinkServices {
public:
    // `services` may be null only while nothing is opened through it.
    JournallingLinkServices(LinkServices* services, journal::ComponentJournal& journal)
        : services_(services), journal_(journal) {}

    std::unique_ptr<PrinterLine> OpenLine(std::u16string_view comPort, uint32_t baudRate) override;
    platform::TickClock& Clock() override { return services_->Clock(); }

private:
    LinkServices* services_;
    journal::ComponentJournal& journal_;
};

}  // namespace quorin::line

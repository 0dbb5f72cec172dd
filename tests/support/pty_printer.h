#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "line/line_opener.h"
#include "support/virtual_printer.h"

namespace quorin::testing {

// A pseudo-terminal whose far (master) side is served by a virtual printer on a thread of its
// own, so the driver's real port code can talk to it through the slave device. Replies go out as
// soon as a request is in; the printer's delays are not played out. Read the printer's log only
// after Stop().
class PtyPrinter {
public:
    explicit PtyPrinter(VirtualPrinter& printer);
    PtyPrinter(const PtyPrinter&) = delete;
    PtyPrinter& operator=(const PtyPrinter&) = delete;
    ~PtyPrinter();

    // False when the system would not give a pseudo-terminal (the test then fails with why).
    bool ready() const { return ready_; }
    const std::string& devicePath() const { return devicePath_; }
    // A descriptor of the slave side that the test may inspect the terminal through.
    int slaveDescriptor() const { return keeper_; }

    // Bytes put on the line from the printer's side while nobody serves it yet.
    void WriteToHost(std::string_view bytes);

    void Start();
    void Stop();

private:
    void Serve();

    VirtualPrinter& printer_;
    int master_ = -1;
    // A slave descriptor held open for the whole test, so the master never sees a hang-up
    // between the driver's opens and closes.
    int keeper_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::thread server_;
    std::string devicePath_;
    bool ready_ = false;
};

// COM ports that are pseudo-terminals, through the driver's real POSIX port code; any other name
// does not exist. Time is the system's own. Opening is safe from several threads at once.
class PtyLinkServices final : public line::LinkServices {
public:
    explicit PtyLinkServices(std::map<std::u16string, std::string, std::less<>> devicePaths)
        : devicePaths_(std::move(devicePaths)) {}
    // COM7 alone.
    explicit PtyLinkServices(std::string devicePath)
        : PtyLinkServices(std::map<std::u16string, std::string, std::less<>>{
              {u"COM7", std::move(devicePath)}}) {}

    std::unique_ptr<line::PrinterLine> OpenLine(std::u16string_view comPort,
                                                uint32_t baudRate) override;
    platform::TickClock& Clock() override;

private:
    const std::map<std::u16string, std::string, std::less<>> devicePaths_;
};

// The message of a port held by someone else, naming its device file: the same whether the
// terminal's exclusive mode refuses the open or, for root, who passes that, the advisory lock does.
bool IsBusyPortMessage(const std::string& devicePath, const std::u16string& message);

}  // namespace quorin::testing

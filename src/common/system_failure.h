#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin {

// What the driver asked of the operating system when it was refused.
// (Not "ConfigurePort": Windows headers define that name as a macro.)
// A network port connects to its serial server, receives from it and sends to it where a local
// one opens, reads and writes; a network write its time bound cut short is still WritePort.
enum class SystemOperation {
    OpenPort,
    SetUpPort,
    ReadPort,
    WritePort,
    ConnectServer,
    ReceiveFromServer,
    SendToServer
};

// A refusal as the operating system gave it: the operation, the port the system was asked about
// (the COM name on Windows, the device file on Linux, ADDRESS:PORT of a serial server; empty for a
// local port's read or write) and the system's own code
// (GetLastError on Windows, errno on Linux). The words for the user are made from it by the
// message catalogue.
struct SystemFailure {
    SystemOperation operation;
    std::u16string port;
    uint32_t code;
};

// Raises the driver's failure carrying the refusal; its message comes from the catalogue.
[[noreturn]] void RaiseSystemFailure(SystemOperation operation, std::u16string_view port,
                                     uint32_t code);

// The name of the system whose codes the failures carry ("Windows", "Linux"); each side of the
// platform defines it.
extern const std::u16string_view kSystemName;

}  // namespace quorin

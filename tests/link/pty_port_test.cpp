// The POSIX port code against a real pseudo-terminal, with the virtual printer on its far side.

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/add_in.h"
#include "common/decimal_text.h"
#include "line_speed_probe.h"
#include "link/printer_connection.h"
#include "link_test_fixture.h"
#include "platform/posix/terminal_device.h"
#include "support/pty_host.h"
#include "support/pty_printer.h"

namespace quorin::testing {
namespace {

// Drives the driver's terminal port through kernel pseudo-terminals and compares line settings,
// exclusive mode and error texts with exact values. Tests that need a talking printer join a
// VirtualPrinter to a PtyPrinter, start it, call an AddIn through HostCalls and stop the line
// before they read what the printer recorded. Tests of the bare port hold the master themselves,
// or name a device that cannot serve, and call OpenLine or OpenTerminalDevice directly. The last
// group covers how port names become device paths and how refused opens are reported.
std::u16string AsciiText(const std::string& text) { return {text.begin(), text.end()}; }

// Whether the terminal refuses further opens (1) or not (0); -1 when it cannot tell.
int ExclusiveMode(int fd) {
    int exclusive = -1;
    if (ioctl(fd, TIOCGEXCL, &exclusive) < 0) return -1;
    return exclusive;
}

// A new pseudo-terminal: its master and the path of its slave; the master is -1 when the system
// gives none.
struct NewTerminal {
    int master;
    std::string slave;
};
// The slave cannot be opened until grantpt and unlockpt have succeeded on the master, so both run
// before the path is handed out. ptsname returns a shared static buffer; storing it in a
// std::string keeps the path valid after the next call. The caller closes the master.
NewTerminal OpenNewTerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {-1, {}};
    return {master, ptsname(master)};
}

TEST(PtyPort, DeviceMethodsWorkThroughARealTerminal) {
    VirtualPrinter printer;
    printer.columns = "42";
    printer.model = Cp1251(u"ЗОРМ-Ф");
    PtyPrinter line(printer);
    ASSERT_TRUE(line.ready());
    // A NAK already waiting when the port is opened would force a re-send, unless the open
    // empties the line as it must.
    line.WriteToHost("\x15");
    line.Start();
    // ComPort is not set in this test, so the add-in opens its default, COM7, which these services
    // map to the pseudo-terminal.
    PtyLinkServices services({{u"COM7", line.devicePath()}});
    AddIn component(&services);
    HostCalls host(component);

    // The locals named open and close hide the POSIX functions of the same names for the rest of
    // their test body; a descriptor could not be closed here without writing ::close.
    std::vector<tVariant> open{EmptyVariant()};
    ASSERT_TRUE(host.Call(u"Open", open)) << Utf8(host.LastErrorMessage());
    EXPECT_EQ(VariantText(open[0]), u"Quorin-1");

    std::vector<tVariant> width{StringVariant(u"Quorin-1", host.texts), EmptyVariant()};
    ASSERT_TRUE(host.Call(u"GetLineLength", width)) << Utf8(host.LastErrorMessage());
    EXPECT_EQ(width[1].vt, VTYPE_I4);
    EXPECT_EQ(width[1].lVal, 42);

    std::vector<tVariant> close{StringVariant(u"Quorin-1", host.texts)};
    ASSERT_TRUE(host.Call(u"Close", close)) << Utf8(host.LastErrorMessage());

    std::vector<tVariant> test{EmptyVariant(), EmptyVariant()};
    ASSERT_TRUE(host.Call(u"DeviceTest", test)) << Utf8(host.LastErrorMessage());
    EXPECT_EQ(VariantText(test[0]), u"COM7: ЗОРМ-Ф, 42 симв./строку");
    EXPECT_EQ(VariantText(test[1]), u"");

    line.Stop();
    // Open and DeviceTest each connect with 45 and 255, and DeviceTest adds 90. GetLineLength and
    // Close put nothing on the line, and a re-sent command would show up as an extra entry.
    EXPECT_EQ(printer.commands(), (std::vector<int32_t>{45, 255, 45, 255, 90}));
    for (const ReceivedFrame& frame : printer.received()) EXPECT_TRUE(frame.intact);
}

TEST(PtyPort, HeldPortRefusesASecondOpenUntilItIsClosed) {
    VirtualPrinter printer;
    PtyPrinter line(printer);
    ASSERT_TRUE(line.ready());
    line.Start();
    PtyLinkServices services({{u"COM7", line.devicePath()}});
    AddIn component(&services);
    HostCalls host(component);

    std::vector<tVariant> open{EmptyVariant()};
    ASSERT_TRUE(host.Call(u"Open", open)) << Utf8(host.LastErrorMessage());
    // Exclusive mode belongs to the terminal, not to one descriptor, so the test's own slave
    // descriptor sees what the driver set.
    EXPECT_EQ(ExclusiveMode(line.slaveDescriptor()), 1);

    std::vector<tVariant> again{EmptyVariant()};
    EXPECT_FALSE(host.Call(u"Open", again));
    EXPECT_TRUE(IsBusyPortMessage(line.devicePath(), host.LastErrorMessage()))
        << Utf8(host.LastErrorMessage());
    std::vector<tVariant> test{EmptyVariant(), EmptyVariant()};
    EXPECT_FALSE(host.Call(u"DeviceTest", test));
    // A failed DeviceTest gives its reason in the first output parameter, the place where success
    // puts the printer's description.
    EXPECT_TRUE(IsBusyPortMessage(line.devicePath(), VariantText(test[0])))
        << Utf8(VariantText(test[0]));

    std::vector<tVariant> width{StringVariant(u"Quorin-1", host.texts), EmptyVariant()};
    EXPECT_TRUE(host.Call(u"GetLineLength", width)) << "the holder is not disturbed";

    std::vector<tVariant> close{StringVariant(u"Quorin-1", host.texts)};
    ASSERT_TRUE(host.Call(u"Close", close));
    EXPECT_EQ(ExclusiveMode(line.slaveDescriptor()), 0)
        << "a closed port leaves the terminal open to others";
    std::vector<tVariant> reopen{EmptyVariant()};
    EXPECT_TRUE(host.Call(u"Open", reopen)) << Utf8(host.LastErrorMessage());
    // Device ids are not reused after Close. The refused Open and DeviceTest took no number
    // either, so the next id is 2.
    EXPECT_EQ(VariantText(reopen[0]), u"Quorin-2");
    line.Stop();
}

// Another program holds the terminal as ModemManager does, exclusive but without the advisory
// lock. Root may open it; the driver, as root or not, finds it busy and leaves the hold on.
TEST(PtyPort, ATerminalAnotherOpenerHoldsExclusivelyIsBusyAndStaysHeld) {
    const auto [master, device] = OpenNewTerminal();
    ASSERT_GE(master, 0);
    const int holder = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);

    const DriverError error =
        FailureOf([&] { line::SystemLinkServices().OpenLine(AsciiText(device), 9600); });
    // 16 is EBUSY on Linux.
    EXPECT_EQ(error.message(), u"Не удалось открыть " + AsciiText(device) + u" (Linux 16)")
        << Utf8(error.message());
    EXPECT_EQ(ExclusiveMode(holder), 1) << "the holder's exclusive hold was cleared";

    close(holder);
    close(master);
}

TEST(PtyPort, AnyLineSpeedInTheAcceptedRangeIsSet) {
    VirtualPrinter printer;
    PtyPrinter line(printer);
    ASSERT_TRUE(line.ready());
    // The observer is opened before the loop because a held port is in exclusive mode, which
    // refuses later opens by an ordinary user.
    const int observer = open(line.devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(observer, 0);
    // 1200, 9600 and 115200 have termios constants; 12345, 100000 and 1201 have none and must be
    // set as plain numbers. 1201 would expose rounding to the nearest standard speed.
    for (uint32_t speed : {1200u, 9600u, 12345u, 115200u, 100000u, 1201u}) {
        // The port lives for one pass, so its hold ends before the next speed opens the same
        // terminal.
        const auto port = platform::OpenTerminalDevice(line.devicePath(), speed);
        EXPECT_EQ(ReadLineSpeed(observer), speed);
        termios settings{};
        ASSERT_EQ(tcgetattr(observer, &settings), 0);
        // CSIZE masks a field of several bits, so the masked value is compared with CS8 rather
        // than tested for being non-zero.
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        // Frames are binary, so input must arrive unaltered: ICRNL would turn 0x0D into 0x0A, IXON
        // would swallow 0x11 and 0x13, and ISTRIP would cut 0xFF to 0x7F.
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP | INPCK), 0u);
        // ICANON would hold bytes back until a line end, ECHO would send the printer's replies
        // back to it, and ISIG would turn some byte values into signals.
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    }
    close(observer);
}

TEST(PtyPort, HungUpLineIsReadAsASilentOneWithoutSpinning) {
    const auto [master, slave] = OpenNewTerminal();
    ASSERT_GE(master, 0);
    // The port has to be opened while the master still exists, since the slave cannot be opened
    // once the master is gone.
    std::unique_ptr<line::PrinterLine> port = platform::OpenTerminalDevice(slave, 9600);
    // The far end goes away: from now on every read of the line returns 0 at once.
    close(master);

    // However fast reads may come back, each waits out its read timeout, so a span of the
    // system's own time holds only as many of them as read timeouts fit into it (a spinning
    // read would make thousands).
    platform::TickClock& clock = line::SystemLinkServices().Clock();
    constexpr uint64_t kSpanMs = 200;
    const uint64_t end = clock.NowMs() + kSpanMs;
    int reads = 0;
    uint8_t byte = 0;
    while (clock.NowMs() < end) {
        EXPECT_FALSE(port->ReadByte(byte));
        ++reads;
    }
    // The extra one counts a read that starts just before the span ends. With a timeout of 30 ms,
    // for example, reads would start at 0, 30 and so on to 180: seven, which is 200 / 30 + 1 in
    // whole numbers.
    EXPECT_LE(reads, static_cast<int>(kSpanMs / line::kReadTimeoutMs) + 1);
}

TEST(PtyPort, SystemPortsOpenATerminalGivenByItsPath) {
    VirtualPrinter printer;
    printer.columns = "48";
    printer.model = Cp1251(u"ЗОРМ-Ф");
    PtyPrinter line(printer);
    ASSERT_TRUE(line.ready());
    line.Start();
    // The system's own services are used here, with no table of port names, so ComPort has to
    // carry the device path itself.
    AddIn component(&line::SystemLinkServices());
    HostCalls host(component);
    const std::u16string device = AsciiText(line.devicePath());

    std::vector<tVariant> setting{StringVariant(u"ComPort", host.texts),
                                  StringVariant(device, host.texts)};
    ASSERT_TRUE(host.Call(u"SetParameter", setting)) << Utf8(host.LastErrorMessage());
    std::vector<tVariant> test{EmptyVariant(), EmptyVariant()};
    ASSERT_TRUE(host.Call(u"DeviceTest", test)) << Utf8(host.LastErrorMessage());
    EXPECT_EQ(VariantText(test[0]), device + u": ЗОРМ-Ф, 48 симв./строку");

    std::vector<tVariant> open{EmptyVariant()};
    ASSERT_TRUE(host.Call(u"Open", open)) << Utf8(host.LastErrorMessage());
    std::vector<tVariant> again{EmptyVariant()};
    EXPECT_FALSE(host.Call(u"Open", again));
    EXPECT_TRUE(IsBusyPortMessage(line.devicePath(), host.LastErrorMessage()))
        << Utf8(host.LastErrorMessage());
    std::vector<tVariant> close{StringVariant(VariantText(open[0]), host.texts)};
    EXPECT_TRUE(host.Call(u"Close", close)) << Utf8(host.LastErrorMessage());
    line.Stop();
    EXPECT_FALSE(printer.received().empty());
}

TEST(PosixPorts, ComNamesStandForTheSerialDevicesCountedFromZero) {
    // COMn becomes /dev/ttyS(n-1), so COM12 gives ttyS11, and an empty path means the name is
    // refused. The number must start at 1 and end the name. A path must lie under /dev/ and may
    // not climb out of it with "..".
    const struct {
        std::u16string port;
        std::string path;
    } cases[] = {
        {u"COM1", "/dev/ttyS0"},
        {u"COM7", "/dev/ttyS6"},
        {u"COM12", "/dev/ttyS11"},
        {u"COM65535", "/dev/ttyS65534"},
        {u"COM0", ""},
        {u"COM", ""},
        {u"LPT1", ""},
        {u"COM1x", ""},
        {u"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {u"/dev/serial/by-id/usb-Quorin_ZORM-if00", "/dev/serial/by-id/usb-Quorin_ZORM-if00"},
        {u"/dev/../tmp/port", ""},
        {u"/tmp/port", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SerialDevicePath(c.port), c.path);
}

TEST(PosixPorts, PortWithoutADeviceFailsWithTheSystemCode) {
    // COM65535 is still a valid name, so the failure comes from opening the device: 2 is ENOENT.
    const DriverError error =
        FailureOf([] { line::SystemLinkServices().OpenLine(u"COM65535", 115200); });
    EXPECT_EQ(error.message(), u"Не удалось открыть /dev/ttyS65534 (Linux 2)")
        << Utf8(error.message());
    EXPECT_EQ(error.code(), -1);
}

TEST(PosixPorts, DeviceThatIsNoTerminalCannotServeAsAPort) {
    // /dev/null exists and can be opened, but terminal calls on it fail with ENOTTY. The driver
    // reports that with the same message as a failed open.
    const DriverError error =
        FailureOf([] { line::SystemLinkServices().OpenLine(u"/dev/null", 115200); });
    EXPECT_EQ(error.message(),
              u"Не удалось открыть /dev/null (Linux " + FormatUnsignedDecimal(ENOTTY) + u")")
        << Utf8(error.message());
}

TEST(PosixPorts, MissingDevicePathFailsNamingTheFile) {
    const DriverError error =
        FailureOf([] { line::SystemLinkServices().OpenLine(u"/dev/serial/by-id/none", 9600); });
    EXPECT_EQ(error.message(), u"Не удалось открыть /dev/serial/by-id/none (Linux 2)")
        << Utf8(error.message());
}

}  // namespace
}  // namespace quorin::testing

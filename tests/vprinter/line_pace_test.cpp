// A serial line's pace as the shared core reckons it, on a clock of whole milliseconds: ten bits
// a byte, one byte after another, rounded up only at the end.
#include "core/line_pace.h"

#include <gtest/gtest.h>

namespace vprinter_test {
namespace {

TEST(VirtualPrinterLinePace, BytesTakeTenBitTimesEachRoundedUpToTheTick) {
    vprinter::LinePace line(1200);
    // 100 bytes at 1200 baud: 833.3 ms.
    EXPECT_EQ(line.ArrivalAt(100, 5000), 5834U);
    EXPECT_FALSE(line.BusyAt(5000));
    EXPECT_EQ(line.Carry(100, 5000), 5834U);
    EXPECT_EQ(line.FreeAt(), 5834U);
    // A 27-byte reply at 115200 baud: 2.34 ms.
    EXPECT_EQ(vprinter::LinePace(115200).ArrivalAt(27, 0), 3U);
}

TEST(VirtualPrinterLinePace, BytesPutOnABusyLineWaitForTheOnesBeforeThem) {
    vprinter::LinePace line(9600);
    EXPECT_EQ(line.Carry(10, 0), 11U);  // 10.4 ms
    EXPECT_TRUE(line.BusyAt(10));
    // Nothing rounds between the two: 20 bytes take 20.8 ms.
    EXPECT_EQ(line.Carry(10, 5), 21U);
    EXPECT_FALSE(line.BusyAt(21));
    // Put on an idle line, bytes start when they are put.
    EXPECT_EQ(line.Carry(1, 100), 102U);
}

TEST(VirtualPrinterLinePace, NoSpeedCarriesEverythingAtOnce) {
    vprinter::LinePace line;
    EXPECT_EQ(line.ArrivalAt(500, 7), 7U);
    EXPECT_EQ(line.Carry(500, 7), 7U);
    EXPECT_FALSE(line.BusyAt(7));
}

TEST(VirtualPrinterLinePace, TicksOfARealClockAreMicroseconds) {
    vprinter::LinePace line(1200, 1000000);
    EXPECT_EQ(line.Carry(1, 0), 8334U);  // 8.333 ms
    EXPECT_EQ(line.Carry(1, 0), 16667U);
}

}  // namespace
}  // namespace vprinter_test

/*
 * Checks how a USB device description becomes a port id, a path text and a chip type, and how time
 * limits are turned into values for libusb. The id comes from the serial when there is one and
 * otherwise from the bus and port chain. The limits must stay above 0, which libusb takes as
 * waiting for ever.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "FakeUsb.h"
#include "adapters/libftdi/DeviceIdentity.h"
#include "adapters/libftdi/UsbTimeouts.h"

namespace tq58::test {
namespace {

TEST(PortIdFor, FollowsTheSerialAcrossPortsAndFallsBackToThePath) {
  const UsbDeviceInfo inPort2 = Device(0x6001, 0x0600, 1, {2}, "A50285BI");
  const UsbDeviceInfo replugged = Device(0x6001, 0x0600, 3, {1, 4}, "A50285BI");
  const UsbDeviceInfo other = Device(0x6001, 0x0600, 1, {2}, "A50285BJ");
  EXPECT_EQ(PortIdFor(inPort2), PortIdFromText("A50285BI"));
  EXPECT_EQ(PortIdFor(replugged), PortIdFor(inPort2));
  EXPECT_NE(PortIdFor(other), PortIdFor(inPort2));

  UsbDeviceInfo noSerial = Device(0x6015, 0x1000, 1, {2, 3});
  UsbDeviceInfo emptySerial = noSerial;
  // An empty serial has to count as none; otherwise all adapters with a blank one would share an
  // id.
  emptySerial.serial = "";
  const UsbDeviceInfo neighbour = Device(0x6015, 0x1000, 1, {2, 4});
  EXPECT_NE(PortIdFor(noSerial), 0u);
  EXPECT_EQ(PortIdFor(noSerial), PortIdFor(Device(0x6015, 0x1000, 1, {2, 3})));
  EXPECT_EQ(PortIdFor(emptySerial), PortIdFor(noSerial));
  EXPECT_NE(PortIdFor(neighbour), PortIdFor(noSerial));
}

TEST(UsbPathText, NamesTheChainLikeSysfs) {
  EXPECT_EQ(UsbPathText(1, {2}), "1-2");
  EXPECT_EQ(UsbPathText(3, {1, 4, 2}), "3-1.4.2");
}

TEST(DeviceTypeFor, AcceptsOnlyFt232rAndFtX) {
  EXPECT_EQ(DeviceTypeFor(0x0600), DeviceTypeFt232R);
  EXPECT_EQ(DeviceTypeFor(0x1000), DeviceTypeFtX);
  // FT232AM/BM, FT2232C, FT2232H, FT4232H, FT232H, an unknown revision.
  for (const int bcd : {0x0200, 0x0400, 0x0500, 0x0700, 0x0800, 0x0900, 0x0601}) {
    const std::uint32_t type = DeviceTypeFor(static_cast<std::uint16_t>(bcd));
    EXPECT_NE(type, DeviceTypeFt232R) << std::hex << bcd;
    EXPECT_NE(type, DeviceTypeFtX) << std::hex << bcd;
  }
}

TEST(UsbTimeouts, NeverHandLibusbAZero) {
  EXPECT_GT(UsbReadTimeoutMs(0), 0);
  EXPECT_EQ(UsbReadTimeoutMs(1500), 1500);
  // 4294967295 does not fit an int and is held at INT_MAX instead of turning negative.
  EXPECT_EQ(UsbReadTimeoutMs(UINT32_MAX), INT_MAX);

  struct Case {
    std::uint32_t writeMs, count, baud;
  };
  for (const Case& c : {Case{0, 0, 2400}, Case{0, 3, 2400}, Case{0, 67, 2400}, Case{0, 5000, 2400},
                        Case{0, 67, 0}, Case{0, UINT32_MAX, 300}}) {
    const int ms = UsbWriteTimeoutMs(c.writeMs, c.count, c.baud);
    // Ten bits a byte on the line: 67 bytes at 2400 baud take about 279 ms. A baud rate of 0 is
    // reckoned as 300, which makes it about 2233 ms.
    const double lineMs = c.count * 10.0 * 1000.0 / (c.baud ? c.baud : 300);
    EXPECT_GT(ms, 0) << c.count << " bytes at " << c.baud;
    EXPECT_GE(ms, std::min(lineMs, double{INT_MAX})) << c.count << " bytes at " << c.baud;
  }
  // A limit the caller gives is passed on as it is, even when it is shorter than the 279 ms these
  // bytes need.
  EXPECT_EQ(UsbWriteTimeoutMs(250, 67, 2400), 250);
}

}  // namespace
}  // namespace tq58::test

// The real libftdi1 / libusb backend on whatever this machine has: usually no adapter, maybe
// no USB at all. It must list what is there (typically nothing) and fail cleanly on the rest.

#include <ftdi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "adapters/libftdi/LibFtdi.h"
#include "adapters/libftdi/LibUsbBackend.h"

namespace tq58::test {
namespace {

TEST(RealLibFtdi, ListsWithoutCrashingAndOpensNoAdapterThatIsNotThere) {
  VirtualClock clock;
  std::ostringstream diagnostics;
  LibFtdi ftd(clock, MakeLibUsbBackend(), &diagnostics);
  const std::vector<std::uint32_t> portIds = ftd.List(50);  // typically none; no USB: none
  EXPECT_LE(portIds.size(), 50u);
  for (const std::uint32_t portId : portIds) EXPECT_NE(portId, 0u);
  EXPECT_LE(ftd.List(1).size(), 1u);
  EXPECT_EQ(ftd.List(0).size(), 0u);
  if (std::find(portIds.begin(), portIds.end(), 0xDEADBEEFu) == portIds.end()) {
    EXPECT_EQ(ftd.Open(0xDEADBEEF, 2400), nullptr);
    EXPECT_EQ(ftd.LastOpenHint(), "");  // nothing was tried
    EXPECT_EQ(diagnostics.str(), "");
  }
}

TEST(RealLibFtdi, OpeningADeviceThatIsNotThereFails) {
  const auto backend = MakeLibUsbBackend();
  UsbDeviceInfo nowhere;
  nowhere.bus = 250;
  nowhere.ports = {7, 7, 7};
  nowhere.vendor = FtdiVendorId;
  nowhere.product = 0x6001;
  const UsbOpenResult result = backend->Open(nowhere);
  EXPECT_EQ(result.port, nullptr);
  EXPECT_LT(result.error, 0);
}

TEST(RealLibFtdi, ContextsGiveTheTtyBackOnClose) {
  ftdi_context* ctx = NewFtdiContext();
  if (!ctx) GTEST_SKIP() << "libusb cannot start on this machine";
  EXPECT_EQ(ctx->module_detach_mode, AUTO_DETACH_REATACH_SIO_MODULE);
  ftdi_free(ctx);
}

}  // namespace
}  // namespace tq58::test

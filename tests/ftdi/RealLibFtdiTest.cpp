// The real libftdi1 / libusb backend on whatever this machine has: usually no adapter, maybe
// no USB at all. It must list what is there (typically nothing) and fail cleanly on the rest.

#include <ftdi.h>
#include <gtest/gtest.h>

#include "link/Adapter.h"
#include "link/libftdi/LibFtdi.h"
#include "link/libftdi/LibUsbBackend.h"

namespace tq58::test {
namespace {

TEST(RealLibFtdi, EnumeratesWithoutCrashingAndRefusesIndicesPastTheList) {
  VirtualClock clock;
  LibFtdi ftd(clock);
  std::uint32_t count = 12345;
  const FtStatus status = ftd.CreateDeviceInfoList(count);
  if (status != FtOk) {  // no USB here at all
    EXPECT_EQ(count, 0u);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    FtDeviceDetail detail;
    ASSERT_EQ(ftd.GetDeviceInfoDetail(i, detail), FtOk);
    EXPECT_EQ(detail.id >> 16, FtdiVendorId);
  }
  FtDeviceDetail detail;
  FtHandle handle = 1;
  EXPECT_EQ(ftd.GetDeviceInfoDetail(count, detail), FtDeviceNotFound);
  EXPECT_EQ(ftd.Open(count, handle), FtDeviceNotFound);
  EXPECT_EQ(handle, 0u);

  std::uint32_t portIds[50];
  EXPECT_LE(ListAdapters(ftd, 50, portIds), static_cast<int>(count));
  EXPECT_EQ(OpenAdapter(ftd, 0xDEADBEEF, 2400), 0u);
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

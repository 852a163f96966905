#pragma once
// LibFtdi over the chip model, on a virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "FakeUsb.h"
#include "link/Clock.h"
#include "link/libftdi/LibFtdi.h"

namespace tq58::test {

class LibFtdiTest : public ::testing::Test {
 protected:
  LibFtdiTest() { Restart(); }

  // A fresh, empty bus and library.
  void Restart() {
    ftd.reset();
    diagnostics.str("");
    auto fake = std::make_unique<FakeBus>(clock);
    bus = fake.get();
    ftd = std::make_unique<LibFtdi>(clock, std::move(fake), &diagnostics);
  }

  // Lists the bus and opens the device listed at `index`.
  FtHandle ListAndOpen(std::uint32_t index = 0) {
    std::uint32_t count = 0;
    EXPECT_EQ(ftd->CreateDeviceInfoList(count), FtOk);
    FtHandle handle = 0;
    EXPECT_EQ(ftd->Open(index, handle), FtOk);
    EXPECT_NE(handle, 0u);
    return handle;
  }

  // One FT232R, opened with the line set-up the adapter layer uses.
  FtHandle OpenFt232r(std::shared_ptr<FakeChip>& chip) {
    chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
    const FtHandle handle = ListAndOpen();
    EXPECT_EQ(ftd->SetTimeouts(handle, 1500, 0), FtOk);
    return handle;
  }

  VirtualClock clock{10'000};
  std::ostringstream diagnostics;
  FakeBus* bus = nullptr;
  std::unique_ptr<LibFtdi> ftd;
};

}  // namespace tq58::test

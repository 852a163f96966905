#pragma once
// LibFtdi over the chip model, on a virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "FakeUsb.h"
#include "tq58/Clock.h"
#include "adapters/libftdi/LibFtdi.h"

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

  // Lists the bus and opens the adapter listed at `index`, at 2400 baud.
  std::unique_ptr<OpenPort> ListAndOpen(std::size_t index = 0) {
    const std::vector<std::uint32_t> ids = ftd->List(8);
    EXPECT_GT(ids.size(), index);
    if (ids.size() <= index) return nullptr;
    std::unique_ptr<OpenPort> port = ftd->Open(ids[index], 2400);
    EXPECT_NE(port, nullptr);
    return port;
  }

  // One FT232R, opened as the link opens it.
  std::unique_ptr<OpenPort> OpenFt232r(std::shared_ptr<FakeChip>& chip) {
    chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
    return ListAndOpen();
  }

  VirtualClock clock{10'000};
  std::ostringstream diagnostics;
  FakeBus* bus = nullptr;
  std::unique_ptr<LibFtdi> ftd;
};

}  // namespace tq58::test

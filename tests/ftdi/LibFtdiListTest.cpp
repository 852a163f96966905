// The device list, PortIds, opening and closing.

#include <string>

#include "FtdiFixture.h"
#include "link/Adapter.h"
#include "link/libftdi/DeviceIdentity.h"

namespace tq58::test {
namespace {

using LibFtdiList = LibFtdiTest;

TEST_F(LibFtdiList, ListsEveryFtdiChipInPortOrderWithItsType) {
  bus->Attach(Device(0x6015, 0x1000, 2, {1}, "FTX00002"));
  bus->Attach(Device(0x6014, 0x0900, 1, {3}, "FT232H01"));
  bus->Attach(Device(0x6001, 0x0600, 1, {1, 2}, "A50285BI"));
  bus->Attach(Device(0x6010, 0x0700, 1, {1}, "FT2232H1"));

  std::uint32_t count = 0;
  ASSERT_EQ(ftd->CreateDeviceInfoList(count), FtOk);
  ASSERT_EQ(count, 4u);
  struct Expected {
    std::uint32_t id;
    bool accepted;
    const char* serial;
  };
  const Expected expected[] = {{0x04036010, false, "FT2232H1"},
                               {0x04036001, true, "A50285BI"},
                               {0x04036014, false, "FT232H01"},
                               {0x04036015, true, "FTX00002"}};
  for (std::uint32_t i = 0; i < count; ++i) {
    FtDeviceDetail detail;
    ASSERT_EQ(ftd->GetDeviceInfoDetail(i, detail), FtOk);
    EXPECT_EQ(detail.id, expected[i].id) << i;
    EXPECT_EQ(detail.serialNumber, expected[i].serial) << i;
    EXPECT_EQ(detail.type == FtDeviceFt232R || detail.type == FtDeviceFtX, expected[i].accepted)
        << i;
    std::uint32_t portId = 0;
    ASSERT_EQ(ftd->GetPortId(i, portId), FtOk);
    EXPECT_EQ(portId, PortIdFromText(expected[i].serial)) << i;
  }
  FtDeviceDetail ft232r;
  ftd->GetDeviceInfoDetail(1, ft232r);
  EXPECT_EQ(ft232r.type, FtDeviceFt232R);
  EXPECT_NE(ft232r.locId, 0u);
}

TEST_F(LibFtdiList, AnIndexPastTheListFindsNothing) {
  bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  std::uint32_t count = 0;
  ftd->CreateDeviceInfoList(count);
  FtDeviceDetail detail;
  std::uint32_t portId = 0;
  FtHandle handle = 77;
  EXPECT_EQ(ftd->GetDeviceInfoDetail(count, detail), FtDeviceNotFound);
  EXPECT_EQ(ftd->GetPortId(count, portId), FtDeviceNotFound);
  EXPECT_EQ(ftd->Open(count, handle), FtDeviceNotFound);
  EXPECT_EQ(handle, 0u);
}

TEST_F(LibFtdiList, AFailedScanLeavesAnEmptyList) {
  bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  std::uint32_t count = 0;
  ASSERT_EQ(ftd->CreateDeviceInfoList(count), FtOk);
  bus->scanFails = true;
  EXPECT_NE(ftd->CreateDeviceInfoList(count), FtOk);
  EXPECT_EQ(count, 0u);
  FtDeviceDetail detail;
  EXPECT_EQ(ftd->GetDeviceInfoDetail(0, detail), FtDeviceNotFound);
  std::uint32_t portIds[4];
  EXPECT_EQ(ListAdapters(*ftd, 4, portIds), 0);
}

TEST_F(LibFtdiList, PortIdOutlivesRepluggingAndRestarts) {
  auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  std::uint32_t before[1];
  ASSERT_EQ(ListAdapters(*ftd, 1, before), 1);

  chip->plugged = false;
  bus->Attach(Device(0x6001, 0x0600, 3, {4, 1}, "A50285BI"));
  std::uint32_t after[1];
  ASSERT_EQ(ListAdapters(*ftd, 1, after), 1);
  EXPECT_EQ(after[0], before[0]);

  VirtualClock otherClock;
  auto fake = std::make_unique<FakeBus>(otherClock);
  fake->Attach(Device(0x6001, 0x0600, 1, {1}, "A50285BI"));
  LibFtdi nextRun(otherClock, std::move(fake), nullptr);
  std::uint32_t nextRunIds[1];
  ASSERT_EQ(ListAdapters(nextRun, 1, nextRunIds), 1);
  EXPECT_EQ(nextRunIds[0], before[0]);
}

TEST_F(LibFtdiList, WithoutSerialTheIdFollowsThePort) {
  bus->Attach(Device(0x6015, 0x1000, 1, {2}));
  bus->Attach(Device(0x6015, 0x1000, 1, {3}));
  std::uint32_t ids[2];
  ASSERT_EQ(ListAdapters(*ftd, 2, ids), 2);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[0], 0u);
}

TEST_F(LibFtdiList, OpenAdapterSkipsOtherChipsAndSetsUpTheLine) {
  bus->Attach(Device(0x6014, 0x0900, 1, {1}, "FT232H01"));
  auto ftx = bus->Attach(Device(0x6015, 0x1000, 1, {2}, "FTX00002"));
  std::uint32_t ids[4];
  ASSERT_EQ(ListAdapters(*ftd, 4, ids), 1);

  const FtHandle handle = OpenAdapter(*ftd, ids[0], 2400);
  ASSERT_NE(handle, 0u);
  EXPECT_TRUE(ftx->open);
  EXPECT_EQ(ftx->baudOnLine, 2400);
  EXPECT_EQ(ftx->bits, 8);
  EXPECT_EQ(ftx->stopBits, 0);
  EXPECT_EQ(ftx->parity, 0);
  EXPECT_EQ(ftx->flow, 0);
  EXPECT_EQ(ftx->latencyMs, LibFtdi::LatencyMs);
  EXPECT_GT(ftx->usbWriteTimeoutMs, 0);
  EXPECT_GT(ftx->usbReadTimeoutMs, 0);
}

TEST_F(LibFtdiList, ARefusedOpenGivesNoHandleAndSaysWhy) {
  struct Case {
    int port;
    void (*state)(FakeChip&);
    const char* hint;
  };
  const Case cases[] = {
      {4, [](FakeChip& c) { c.accessDenied = true; }, "udev rule"},
      {5, [](FakeChip& c) { c.claimedElsewhere = true; }, "another program"},
      {8,
       [](FakeChip& c) {
         c.use.driver = "ftdi_sio";
         c.detachDenied = true;
       },
       "may not detach"},
  };
  for (const Case& c : cases) {
    Restart();
    auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {static_cast<std::uint8_t>(c.port)}));
    c.state(*chip);
    std::uint32_t count = 0;
    ftd->CreateDeviceInfoList(count);
    FtHandle handle = 99;
    EXPECT_EQ(ftd->Open(count - 1, handle), FtDeviceNotOpened) << c.hint;
    EXPECT_EQ(handle, 0u) << c.hint;
    const std::string text = diagnostics.str();
    EXPECT_NE(text.find("USB 1-" + std::to_string(c.port)), std::string::npos) << text;
    EXPECT_NE(text.find(c.hint), std::string::npos) << text;
  }
}

TEST_F(LibFtdiList, AnAdapterGoneSinceTheListCannotBeOpened) {
  auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  std::uint32_t count = 0;
  ftd->CreateDeviceInfoList(count);
  chip->plugged = false;
  FtHandle handle = 5;
  EXPECT_NE(ftd->Open(0, handle), FtOk);
  EXPECT_EQ(handle, 0u);
}

TEST_F(LibFtdiList, AnAdapterRefusingTheLatencyTimerIsClosedAgain) {
  auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  chip->latencyFails = true;
  std::uint32_t count = 0;
  ftd->CreateDeviceInfoList(count);
  FtHandle handle = 5;
  EXPECT_EQ(ftd->Open(0, handle), FtDeviceNotOpened);
  EXPECT_EQ(handle, 0u);
  EXPECT_FALSE(chip->open);
}

TEST_F(LibFtdiList, AClosedHandleIsDeadForEveryCall) {
  auto first = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  auto second = bus->Attach(Device(0x6015, 0x1000, 1, {3}, "FTX00002"));
  const FtHandle a = ListAndOpen(0);
  const FtHandle b = ListAndOpen(1);
  ASSERT_NE(a, b);
  ASSERT_EQ(ftd->Close(a), FtOk);
  EXPECT_FALSE(first->open);
  EXPECT_EQ(first->closes, 1);

  std::uint32_t n = 0, rx = 0, tx = 0, ev = 0;
  std::uint8_t byte = 0x11;
  EXPECT_EQ(ftd->Close(a), FtInvalidHandle);
  EXPECT_EQ(ftd->SetBaudRate(a, 2400), FtInvalidHandle);
  EXPECT_EQ(ftd->SetDataCharacteristics(a, 8, 0, 0), FtInvalidHandle);
  EXPECT_EQ(ftd->SetFlowControl(a, 0, 0, 0), FtInvalidHandle);
  EXPECT_EQ(ftd->SetTimeouts(a, 1500, 0), FtInvalidHandle);
  EXPECT_EQ(ftd->GetStatus(a, rx, tx, ev), FtInvalidHandle);
  EXPECT_EQ(ftd->Write(a, &byte, 1, n), FtInvalidHandle);
  EXPECT_EQ(ftd->Read(a, &byte, 1, n), FtInvalidHandle);
  EXPECT_EQ(ftd->Purge(a, 3), FtInvalidHandle);
  EXPECT_EQ(ftd->GetBitMode(a, byte), FtInvalidHandle);
  EXPECT_EQ(ftd->SetBitMode(a, 0xF0, 0x20), FtInvalidHandle);
  EXPECT_EQ(ftd->Close(0), FtInvalidHandle);
  EXPECT_TRUE(first->written.empty());

  ASSERT_EQ(ftd->Write(b, &byte, 1, n), FtOk);
  EXPECT_EQ(second->written.size(), 1u);
}

TEST_F(LibFtdiList, ClosingAfterUnplugStillReleasesTheHandle) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  chip->plugged = false;
  EXPECT_NE(ftd->Close(handle), FtOk);
  EXPECT_EQ(ftd->Close(handle), FtInvalidHandle);
}

TEST_F(LibFtdiList, DestroyingTheLibraryClosesWhatIsOpen) {
  std::shared_ptr<FakeChip> chip;
  OpenFt232r(chip);
  ftd.reset();
  EXPECT_FALSE(chip->open);
  EXPECT_EQ(chip->closes, 1);
}

}  // namespace
}  // namespace tq58::test

// The adapters arriving on the bus and leaving it: told by libusb's hot-plug, or found by
// listing the bus once a second where the platform has no hot-plug.

#include <string>
#include <vector>

#include "FtdiFixture.h"
#include "tq58/Port.h"
#include "adapters/libftdi/DeviceIdentity.h"

namespace tq58::test {
namespace {

using LibFtdiBusEvents = LibFtdiTest;
using Events = std::vector<BusEvent>;

BusEvent In(const char* serial) {
  return {BusEvent::Kind::Arrived, PortIdFromText(serial)};
}
BusEvent Out(const char* serial) {
  return {BusEvent::Kind::Left, PortIdFromText(serial)};
}

TEST_F(LibFtdiBusEvents, HotPlugTellsOfEachArrivalAndDeparture) {
  auto a = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  EXPECT_EQ(ftd->PollBusEvents(), Events{}) << "the first call takes the bus as it is";
  EXPECT_EQ(bus->watches, 1);

  auto b = bus->Attach(Device(0x6015, 0x1000, 1, {3}, "FTX00002"));
  bus->Attach(Device(0x6010, 0x0700, 1, {4}, "FT2232H1"));  // not a chip the device is behind
  EXPECT_EQ(ftd->PollBusEvents(), Events{In("FTX00002")});

  b->plugged = false;
  EXPECT_EQ(ftd->PollBusEvents(), Events{Out("FTX00002")});

  // Both at once: the departures first, each side in port order.
  a->plugged = false;
  bus->Attach(Device(0x6001, 0x0600, 2, {1}, "A50285BK"));
  bus->Attach(Device(0x6001, 0x0600, 1, {1}, "A50285BJ"));
  EXPECT_EQ(ftd->PollBusEvents(), (Events{Out("A50285BI"), In("A50285BJ"), In("A50285BK")}));
  EXPECT_EQ(bus->watches, 1) << "watched once";
}

TEST_F(LibFtdiBusEvents, AQuietBusIsServicedWithoutListingIt) {
  bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  ASSERT_EQ(ftd->PollBusEvents(), Events{});
  const int enumerations = bus->enumerations;
  for (int i = 0; i < 5; ++i) {
    clock.Sleep(BusListIntervalMs);
    EXPECT_EQ(ftd->PollBusEvents(), Events{});
  }
  EXPECT_EQ(bus->enumerations, enumerations) << "the hot-plug said nothing";
  EXPECT_EQ(bus->services, 6) << "libusb's events handled at every call";
}

TEST_F(LibFtdiBusEvents, WithoutHotPlugTheBusIsListedOnceASecond) {
  bus->hotplug = false;
  auto a = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  const Millis start = clock.Now();
  ASSERT_EQ(ftd->PollBusEvents(), Events{});
  bus->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BJ"));
  struct Step {
    Millis at;  // after the first call
    bool unplugA;
    Events events;
    int enumerations;  // so far
  };
  const Step steps[] = {
      {0, false, {}, 1},
      {999, false, {}, 1},
      {1000, false, {In("A50285BJ")}, 2},
      {1500, true, {}, 2},
      {1999, false, {}, 2},
      {2000, false, {Out("A50285BI")}, 3},
      {5000, false, {}, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("at +" + std::to_string(step.at));
    clock.SleepUntil(start + step.at);
    if (step.unplugA) a->plugged = false;
    EXPECT_EQ(ftd->PollBusEvents(), step.events);
    EXPECT_EQ(bus->enumerations, step.enumerations);
  }
}

TEST_F(LibFtdiBusEvents, AFailedScanReportsNothingAndIsTriedAgain) {
  for (const bool hotplug : {true, false}) {
    SCOPED_TRACE(hotplug ? "hot-plug" : "listing");
    Restart();
    bus->hotplug = hotplug;
    bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
    ASSERT_EQ(ftd->PollBusEvents(), Events{});
    bus->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BJ"));
    bus->scanFails = true;
    clock.Sleep(BusListIntervalMs);
    EXPECT_EQ(ftd->PollBusEvents(), Events{}) << "not every adapter gone";
    bus->scanFails = false;
    if (!hotplug) clock.Sleep(BusListIntervalMs);
    EXPECT_EQ(ftd->PollBusEvents(), Events{In("A50285BJ")});
  }
}

TEST_F(LibFtdiBusEvents, AnAdapterPulledOutAndPluggedInBetweenTwoLooksLeftAndArrived) {
  for (const bool hotplug : {true, false}) {
    SCOPED_TRACE(hotplug ? "hot-plug" : "listing");
    Restart();
    bus->hotplug = hotplug;
    UsbDeviceInfo first = Device(0x6001, 0x0600, 1, {2}, "A50285BI");
    first.address = 5;
    auto a = bus->Attach(first);
    ASSERT_EQ(ftd->PollBusEvents(), Events{});
    // Back in the same port under the next device number the bus gives out.
    a->plugged = false;
    UsbDeviceInfo again = first;
    again.address = 6;
    bus->Attach(again);
    clock.Sleep(BusListIntervalMs);
    EXPECT_EQ(ftd->PollBusEvents(), (Events{Out("A50285BI"), In("A50285BI")}));
    clock.Sleep(BusListIntervalMs);
    bus->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BJ"));
    EXPECT_EQ(ftd->PollBusEvents(), Events{In("A50285BJ")}) << "the one back is known now";
  }
}

TEST_F(LibFtdiBusEvents, LeaveTheLastOpensFindingAlone) {
  auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  chip->openError = -5;
  ASSERT_EQ(ftd->PollBusEvents(), Events{});
  ASSERT_EQ(ftd->Open(PortIdFromText("A50285BI"), 2400), nullptr);
  const std::string hint = ftd->LastOpenHint();
  ASSERT_NE(hint, "");
  bus->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BJ"));
  EXPECT_EQ(ftd->PollBusEvents(), Events{In("A50285BJ")});
  EXPECT_EQ(ftd->LastOpenHint(), hint);
}

}  // namespace
}  // namespace tq58::test

// The faults only a real USB stack has, through libusb and libftdi1 against the emulated
// adapters: the adapter gone while a read is in flight, a stalled endpoint, a reply that comes
// in short packets or in several packets of one transfer, and adapters arriving, leaving and
// coming back as libusb's hot-plug tells of them.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "HotplugWaiter.h"
#include "UsbEmulator.h"
#include "tq58/Device.h"
#include "tq58/PortId.h"
#include "adapters/libftdi/LibFtdi.h"
#include "adapters/libftdi/LibUsbBackend.h"

namespace tq58::usbemu {
namespace {

ChipConfig Chip(const std::string& serial) {
  ChipConfig config;
  config.serial = serial;
  return config;
}

// Frames the device echoes and then ignores: their checksum is wrong.
std::vector<std::uint8_t> IgnoredFrames(int count) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    const auto parameter = static_cast<std::uint8_t>(i);
    bytes.insert(bytes.end(), {parameter, 0x10, static_cast<std::uint8_t>(parameter + 0x11)});
  }
  return bytes;
}

class UsbFaults : public ::testing::Test {
 protected:
  UsbEmulator usb;
  std::ostringstream diagnostics;
  LibFtdi ftd{usb.Clock(), MakeLibUsbBackend(), &diagnostics};

  std::unique_ptr<OpenPort> Open(const std::string& serial) {
    std::unique_ptr<OpenPort> port = ftd.Open(PortIdFromText(serial), 2400);
    EXPECT_NE(port, nullptr) << diagnostics.str();
    return port;
  }
  // Restarts the device behind the port in its configuration mode, where it echoes.
  void ToConfigurationMode(OpenPort& port, int adapter = 0) {
    ASSERT_TRUE(port.DriveCbus(0xC0 | 0x08));  // CBUS2 low, CBUS3 high
    usb.Clock().Sleep(5);
    ASSERT_TRUE(port.DriveCbus(0x40 | 0x04));  // CBUS2 up: the restart
    usb.Clock().Sleep(30);                      // its start-up
    usb.With(adapter, [](EmulatedChip& chip) {
      ASSERT_EQ(chip.Device()->Mode(), SimMode::Configuration);
    });
  }
};

TEST_F(UsbFaults, AdapterGoneWhileAReadIsInFlightFailsTheReadAndEveryCallAfter) {
  usb.Add(Chip("FTA1B2C3"));
  std::unique_ptr<OpenPort> port = Open("FTA1B2C3");
  ASSERT_NE(port, nullptr);
  usb.HoldNextIn(0);
  int read = 0;
  std::thread reader([&] {
    std::array<std::uint8_t, 8> buffer{};
    read = port->Read(buffer.data(), 8);
  });
  ASSERT_TRUE(usb.WaitForHeldIn(0));
  usb.Unplug(0);
  reader.join();
  EXPECT_EQ(read, -1);
  std::array<std::uint8_t, 3> frame{0xF0, 0xFF, 0xEF};
  EXPECT_LT(port->Write(frame.data(), 3), 0);
  EXPECT_EQ(port->Unsent(), std::nullopt);
  EXPECT_FALSE(port->DriveCbus(0x40));
  port.reset();
  EXPECT_EQ(ftd.List(8), std::vector<std::uint32_t>{});
}

TEST_F(UsbFaults, AStalledEndpointIsClearedAndTheExchangeGoesOn) {
  for (const bool in : {true, false}) {
    SCOPED_TRACE(in ? "IN" : "OUT");
    const int adapter = usb.Add(Chip(in ? "STALLIN" : "STALLOUT"));
    const std::unique_ptr<OpenPort> port = Open(in ? "STALLIN" : "STALLOUT");
    ASSERT_NE(port, nullptr);
    ToConfigurationMode(*port, adapter);
    const std::vector<std::uint8_t> frames = IgnoredFrames(2);
    const auto stall = [&](std::uint8_t endpoint) {
      usb.With(adapter, [&](EmulatedChip& chip) { chip.Stall(endpoint); });
    };
    if (!in) stall(EndpointOut);
    ASSERT_EQ(port->Write(frames.data(), static_cast<int>(frames.size())), 0);
    if (in) stall(EndpointIn);
    std::vector<std::uint8_t> echo(frames.size());
    EXPECT_EQ(port->Read(echo.data(), static_cast<int>(echo.size())),
              static_cast<int>(frames.size()));
    EXPECT_EQ(echo, frames);
    usb.With(adapter, [](EmulatedChip& chip) { EXPECT_EQ(chip.HaltsCleared(), 1); });
  }
  EXPECT_EQ(usb.UnknownRequests(), std::vector<unsigned long>{});
}

TEST_F(UsbFaults, PurgeDropsWhatCameAndWhatHasNotGoneOutYet) {
  usb.Add(Chip("FTA1B2C3"));
  const std::unique_ptr<OpenPort> port = Open("FTA1B2C3");
  ASSERT_NE(port, nullptr);
  ToConfigurationMode(*port);
  const std::vector<std::uint8_t> frames = IgnoredFrames(30);  // 90 bytes: 375 ms on the line
  ASSERT_EQ(port->Write(frames.data(), static_cast<int>(frames.size())), 0);
  usb.Clock().Sleep(60);  // some have gone and come back
  port->Purge();
  const std::size_t sent = usb.With(0, [](EmulatedChip& chip) { return chip.SentToDevice().size(); });
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, frames.size());
  std::array<std::uint8_t, 1> late{};
  EXPECT_EQ(port->Read(late.data(), 1), 0) << "neither an echo kept nor a byte sent after it";
  usb.With(0, [&](EmulatedChip& chip) { EXPECT_EQ(chip.SentToDevice().size(), sent); });
}

TEST_F(UsbFaults, RepliesComeWholeFromShortPacketsAndFromSeveralPacketsOfOneTransfer) {
  for (const int perTransfer : {1, 5, 62}) {
    SCOPED_TRACE(perTransfer);
    const int adapter = usb.Add(Chip("SPLIT" + std::to_string(perTransfer)));
    std::unique_ptr<OpenPort> port = Open("SPLIT" + std::to_string(perTransfer));
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->DriveCbus(0xC0 | 0x08));
    usb.Clock().Sleep(5);
    ASSERT_TRUE(port->DriveCbus(0x40 | 0x04));
    usb.Clock().Sleep(30);
    usb.With(adapter, [&](EmulatedChip& chip) { chip.LimitPacketData(perTransfer); });
    // 150 bytes of echo, all waiting in the chip before the first read: with 62 a transfer
    // that is three packets, each with its status bytes.
    const std::vector<std::uint8_t> frames = IgnoredFrames(50);
    ASSERT_EQ(port->Write(frames.data(), static_cast<int>(frames.size())), 0);
    usb.Clock().Sleep(2 * 150 * 5);
    std::vector<std::uint8_t> echo(frames.size());
    EXPECT_EQ(port->Read(echo.data(), static_cast<int>(echo.size())),
              static_cast<int>(frames.size()));
    EXPECT_EQ(echo, frames);
    usb.Unplug(adapter);
  }
}

class UsbHotplug : public UsbFaults {
 protected:
  HotplugWaiter waiter;
  // Polls until `count` events have come (or libusb has had ample time).
  std::vector<BusEvent> PollFor(std::size_t count) {
    std::vector<BusEvent> events;
    for (int i = 0; i < 100 && events.size() < count; ++i) {
      const std::vector<BusEvent> more = ftd.PollBusEvents();
      events.insert(events.end(), more.begin(), more.end());
      if (events.size() < count) waiter.WaitABit();
    }
    return events;
  }
};

TEST_F(UsbHotplug, SeesAdaptersArriveLeaveAndComeBackBetweenTwoPolls) {
  usb.Add(Chip("FIRST"));
  EXPECT_EQ(ftd.PollBusEvents(), std::vector<BusEvent>{});  // takes the bus as it is
  const std::uint32_t first = PortIdFromText("FIRST"), second = PortIdFromText("SECOND");
  usb.Add(Chip("SECOND"));
  EXPECT_EQ(PollFor(1), (std::vector<BusEvent>{{BusEvent::Kind::Arrived, second}}));
  usb.Unplug(0);
  EXPECT_EQ(PollFor(1), (std::vector<BusEvent>{{BusEvent::Kind::Left, first}}));
  // Out and in again before the next poll: a port still open on it is dead, so it is news.
  usb.Unplug(1);
  usb.Plug(1);
  EXPECT_EQ(PollFor(2), (std::vector<BusEvent>{{BusEvent::Kind::Left, second},
                                               {BusEvent::Kind::Arrived, second}}));
  usb.Plug(0);
  EXPECT_EQ(PollFor(1), (std::vector<BusEvent>{{BusEvent::Kind::Arrived, first}}));
}

}  // namespace
}  // namespace tq58::usbemu

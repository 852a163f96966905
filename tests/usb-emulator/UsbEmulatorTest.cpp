// The emulated chip on its own, without USB: what it makes of a divisor, how it packs what
// came from the line into IN packets, what its modem status says.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "EmulatedChip.h"

namespace tq58::usbemu {
namespace {

TEST(EmulatedChip, ReadsTheBaudRateFromTheDivisor) {
  struct Case {
    std::uint16_t value, index;
    std::uint32_t baud;
  };
  for (const Case& c : std::vector<Case>{{0x04E2, 0, 2400},    // 3 MHz / 1250
                                         {0x4138, 0, 9600},       // 312 and a half
                                         {0x0138, 0x0001, 9604},  // 312 and three eighths
                                         {0x001A, 0, 115385},
                                         {0x0000, 0, 3000000},
                                         {0x0001, 0, 2000000}})
    EXPECT_EQ(BaudFromDivisor(c.value, c.index), c.baud) << std::hex << c.value;
}

// The chip's echo of what is sent to it, for packing: a device that answers every byte.
class PackingTest : public ::testing::Test {
 protected:
  PackingTest() : chip(clock, Config()) { chip.PowerOn(); }
  static ChipConfig Config() {
    ChipConfig config;
    config.withDevice = false;
    return config;
  }
  EmulatorClock clock;
  EmulatedChip chip;
};

TEST_F(PackingTest, AnswersWithTheStatusBytesAloneWhenNothingCame) {
  std::array<std::uint8_t, 512> buffer{};
  ASSERT_EQ(chip.BulkIn(buffer.data(), static_cast<int>(buffer.size())), 2);
  EXPECT_EQ(buffer[0] & 0x0F, 0x01);
  EXPECT_EQ(buffer[1], 0x60);  // transmitter empty
}

TEST_F(PackingTest, ModemStatusShowsTheTransmitterBusyUntilTheBytesHaveGone) {
  const std::array<std::uint8_t, 24> bytes{};
  ASSERT_EQ(chip.BulkOut(bytes.data(), static_cast<int>(bytes.size())), 24);
  std::array<std::uint8_t, 2> status{};
  ControlSetup poll{0xC0, VendorPollModemStatus, 0, 1, 2};
  ASSERT_EQ(chip.Control(poll, status.data()), 2);
  EXPECT_EQ(status[1] & 0x40, 0);
  clock.Sleep(24 * 5);  // 24 characters at 2400 baud take 100 ms
  ASSERT_EQ(chip.Control(poll, status.data()), 2);
  EXPECT_EQ(status[1] & 0x40, 0x40);
  EXPECT_EQ(chip.SentToDevice().size(), 24u);
}

}  // namespace
}  // namespace tq58::usbemu

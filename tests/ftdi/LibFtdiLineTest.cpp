// Writing, purging, the line settings, the CBUS lines and the close.

#include <optional>
#include <string>
#include <vector>

#include "FtdiFixture.h"
#include "tq58/Port.h"
#include "adapters/libftdi/DeviceIdentity.h"
#include "adapters/libftdi/UsbTimeouts.h"

namespace tq58::test {
namespace {

using LibFtdiLine = LibFtdiTest;

TEST_F(LibFtdiLine, WritesGoOutWholeWithAFiniteTimeOut) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  const std::vector<std::uint8_t> block(67, 0xA5);
  ASSERT_EQ(port->Write(block.data(), 67), 0);
  EXPECT_EQ(chip->written, block);
  // 67 bytes at 2400 baud spend about 280 ms on the line; the time-out follows the rate set.
  EXPECT_GE(chip->usbWriteTimeoutMs, 280);
  EXPECT_EQ(chip->usbWriteTimeoutMs, UsbWriteTimeoutMs(0, 67, 2400));

  // A failed write that took none of the bytes reports the shortfall; one of no bytes, the
  // failure.
  chip->plugged = false;
  EXPECT_EQ(port->Write(block.data(), 3), -2);
  EXPECT_EQ(port->Write(block.data(), 0), -1);
  EXPECT_EQ(chip->written, block);
}

TEST_F(LibFtdiLine, ALineSetUpTheChipRefusesLeavesThePortOpen) {
  // The set-up is not checked; a rate the chip cannot take leaves libftdi's 9600, and the
  // write time-outs follow the rate on the line.
  for (const int baud : {0, -1, -2400}) {
    Restart();
    auto chip = bus->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
    const std::unique_ptr<OpenPort> port = ftd->Open(PortIdFromText("A50285BI"), baud);
    ASSERT_NE(port, nullptr) << baud;
    EXPECT_EQ(chip->baudOnLine, 9600) << baud;
    EXPECT_EQ(chip->bits, 8) << baud;
    EXPECT_EQ(chip->flow, 0) << baud;
    const std::vector<std::uint8_t> block(67, 0xA5);
    ASSERT_EQ(port->Write(block.data(), 67), 0) << baud;
    EXPECT_EQ(chip->usbWriteTimeoutMs, UsbWriteTimeoutMs(0, 67, 9600)) << baud;
  }
}

TEST_F(LibFtdiLine, PurgeFlushesBothQueuesAndDrainsAHeldByte) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  chip->keepsByteOverFlush = true;
  chip->arrivals.push_back({clock.Now(), {9, 8, 7}});
  std::uint8_t first = 0;
  ASSERT_EQ(port->Read(&first, 1), 1);          // the rest sits in libftdi's buffer
  chip->arrivals.push_back({clock.Now(), {6}});  // and one more in the chip

  port->Purge();
  EXPECT_EQ(chip->flushes, std::vector<std::string>{"both"});
  std::uint8_t rest[2];
  EXPECT_EQ(port->Read(rest, 2), 0);
}

TEST_F(LibFtdiLine, PurgeEndsWhileTheDeviceKeepsTalking) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  chip->chatters = true;
  port->Purge();
  EXPECT_EQ(chip->flushes, std::vector<std::string>{"both"});
  chip->plugged = false;
  port->Purge();  // the flush fails; nothing is read after it
  EXPECT_EQ(chip->flushes, std::vector<std::string>{"both"});
}

// The change bytes of the connect's restart sequence, and the CBUS bit-bang masks they must
// give: CBUS0/1 high throughout, CBUS2 low then high, CBUS3 low, high for the start, low.
const std::vector<std::uint8_t> kConnectChanges = {0x80, 0x40, 0x88, 0x44, 0x80};
const std::vector<std::uint8_t> kConnectMasks = {0xF7, 0xF3, 0xFB, 0xFF, 0xF7};

TEST_F(LibFtdiLine, TheFirstLineChangeStartsFromKnownLevelsWhateverTheDataBusReads) {
  // Before CBUS bit-bang is on, the pin read shows the data bus: TXD, RXD, RTS#, CTS#, ...
  for (const int dataBus : {0x00, 0x03, 0x0C, 0xA5, 0xFF}) {
    Restart();
    std::shared_ptr<FakeChip> chip;
    const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
    ASSERT_NE(port, nullptr);
    chip->dataBusPins = static_cast<std::uint8_t>(dataBus);
    for (const std::uint8_t change : kConnectChanges)
      ASSERT_TRUE(port->DriveCbus(change)) << dataBus;
    EXPECT_EQ(chip->cbusMasks, kConnectMasks) << dataBus;
    EXPECT_EQ(chip->bitMode, LibFtdi::CbusBitBang) << dataBus;
  }
}

TEST_F(LibFtdiLine, DrivenLinesKeepTheirLevelsWhateverTheyReadBack) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  chip->cbusHeldLow = 0x03;  // a load on CBUS0/1 stronger than the chip's outputs
  for (const std::uint8_t change : kConnectChanges) ASSERT_TRUE(port->DriveCbus(change));
  EXPECT_EQ(chip->cbusMasks, kConnectMasks);
}

TEST(CbusLevels, AreTheDrivenOnesAndThePinsOfTheOthers) {
  struct Case {
    const char* name;
    std::uint8_t mask;
    std::uint8_t mode;
    std::uint8_t pins;  // as the pin read shows them
    std::uint8_t levels;
  };
  const std::vector<Case> cases = {
      {"all four driven, all read low", 0xF5, LibFtdi::CbusBitBang, 0xA0, 0x05},
      {"all four driven, read as driven", 0xF5, LibFtdi::CbusBitBang, 0xA5, 0x05},
      {"CBUS3 an input, pulled up", 0x75, LibFtdi::CbusBitBang, 0xAD, 0x0D},
      {"CBUS3 an input, held low", 0x75, LibFtdi::CbusBitBang, 0xA5, 0x05},
      {"no line driven", 0x00, LibFtdi::CbusBitBang, 0xA9, 0x09},
      {"bit mode reset: nothing driven, the data bus is no answer", 0xF0, 0x00, 0xA0, 0x0F},
      {"another bit mode: nothing driven either", 0xF0, 0x01, 0x00, 0x0F},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CbusLevels(CbusAfterBitMode(c.mask, c.mode), c.pins), c.levels) << c.name;
  EXPECT_EQ(CbusLevels(CbusState{}, 0x00), LibFtdi::UndrivenCbusLevels);  // before any mode
}

TEST_F(LibFtdiLine, ControlLinesFailOnAnUnpluggedAdapter) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->DriveCbus(0x88));
  chip->plugged = false;
  EXPECT_FALSE(port->DriveCbus(0x80));
  EXPECT_EQ(chip->cbusMasks, std::vector<std::uint8_t>{0xFF});
}

TEST_F(LibFtdiLine, TheTransmitQueueIsNotEmptyWhileTheChipStillSends) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  const std::vector<std::uint8_t> block(24, 0x5A);  // 100 ms on the line at 2400 baud
  ASSERT_EQ(port->Write(block.data(), 24), 0);
  const Millis start = clock.Now();
  EXPECT_NE(port->Unsent(), std::optional<std::uint32_t>(0));
  EXPECT_NE(port->Unsent(), std::nullopt);
  clock.SleepUntil(start + 99);
  EXPECT_NE(port->Unsent(), std::optional<std::uint32_t>(0));
  clock.SleepUntil(start + 100);
  EXPECT_EQ(port->Unsent(), std::optional<std::uint32_t>(0));

  // Purging empties the chip's transmitter at once.
  ASSERT_EQ(port->Write(block.data(), 24), 0);
  port->Purge();
  EXPECT_EQ(port->Unsent(), std::optional<std::uint32_t>(0));
}

TEST_F(LibFtdiLine, ClosingWaitsUntilTheBytesHaveLeftTheChip) {
  struct Case {
    const char* name;
    Millis busyFor;      // from the start of the close; NeverEmpties: the chip never empties
    Millis unplugAfter;  // -1: stays plugged while the close can last
    Millis closedAfter;  // at least; at most one look later
  };
  const std::vector<Case> cases = {
      {"nothing left", 0, -1, 150},
      {"bytes for 400 ms", 400, -1, 550},
      {"the bound", CloseDrainLimitMs, -1, CloseDrainLimitMs + 150},
      {"never empties", NeverEmpties, -1, CloseDrainLimitMs + 150},
      {"unplugged while waiting", NeverEmpties, 700, 850},
  };
  for (const Case& c : cases) {
    Restart();
    std::shared_ptr<FakeChip> chip;
    std::unique_ptr<OpenPort> port = OpenFt232r(chip);
    ASSERT_NE(port, nullptr) << c.name;
    const Millis start = clock.Now();
    chip->transmitsUntil = c.busyFor == NeverEmpties ? NeverEmpties : start + c.busyFor;
    // Unplugged far beyond the bound unless earlier, so a close without a bound ends wrongly
    // instead of never.
    chip->unplugAt = start + (c.unplugAfter >= 0 ? c.unplugAfter : 10 * CloseDrainLimitMs);
    port.reset();
    EXPECT_FALSE(chip->open) << c.name;
    EXPECT_EQ(chip->closes, 1) << c.name;
    EXPECT_GE(chip->closedAt - start, c.closedAfter) << c.name;
    EXPECT_LE(chip->closedAt - start, c.closedAfter + CloseDrainPollMs) << c.name;
  }
}

TEST_F(LibFtdiLine, ClosingAfterABlockWaitsForItsLineTime) {
  std::shared_ptr<FakeChip> chip;
  std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  const std::vector<std::uint8_t> block(67, 0xA5);  // 67 x 10 bits at 2400 baud: 280 ms
  const Millis start = clock.Now();
  ASSERT_EQ(port->Write(block.data(), 67), 0);
  port.reset();
  EXPECT_GE(chip->closedAt - start, 280 + 150);
  EXPECT_LE(chip->closedAt - start, 280 + CloseDrainPollMs + 150);
}

}  // namespace
}  // namespace tq58::test

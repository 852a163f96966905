// Writing, purging, the line settings and the CBUS lines.

#include <string>
#include <vector>

#include "FtdiFixture.h"
#include "link/Adapter.h"

namespace tq58::test {
namespace {

using LibFtdiLine = LibFtdiTest;

TEST_F(LibFtdiLine, WritesGoOutWholeWithAFiniteTimeOut) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  ASSERT_EQ(ftd->SetBaudRate(handle, 2400), FtOk);
  const std::vector<std::uint8_t> block(67, 0xA5);
  std::uint32_t written = 0;
  ASSERT_EQ(ftd->Write(handle, block.data(), 67, written), FtOk);
  EXPECT_EQ(written, 67u);
  EXPECT_EQ(chip->written, block);
  // 67 bytes at 2400 baud spend about 280 ms on the line.
  EXPECT_GE(chip->usbWriteTimeoutMs, 280);

  chip->plugged = false;
  EXPECT_NE(ftd->Write(handle, block.data(), 3, written), FtOk);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(WriteBytes(*ftd, handle, block.data(), 3), -2);
}

TEST_F(LibFtdiLine, PurgeFlushesTheAskedQueuesAndDrainsAHeldByte) {
  struct Case {
    std::uint32_t mask;
    std::vector<std::string> flushes;
    bool rxEmptied;
  };
  const std::vector<Case> cases = {
      {1, {"rx"}, true}, {2, {"tx"}, false}, {3, {"both"}, true}, {0, {}, false}};
  for (const Case& c : cases) {
    Restart();
    std::shared_ptr<FakeChip> chip;
    const FtHandle handle = OpenFt232r(chip);
    chip->keepsByteOverFlush = true;
    chip->arrivals.push_back({clock.Now(), {9, 8, 7}});
    std::uint8_t first = 0;
    std::uint32_t n = 0;
    ASSERT_EQ(ftd->Read(handle, &first, 1, n), FtOk);  // the rest sits in libftdi's buffer
    chip->arrivals.push_back({clock.Now(), {6}});      // and one more in the chip

    ASSERT_EQ(ftd->Purge(handle, c.mask), FtOk) << c.mask;
    EXPECT_EQ(chip->flushes, c.flushes) << c.mask;
    ASSERT_EQ(ftd->SetTimeouts(handle, 0, 0), FtOk);
    std::uint8_t rest[2];
    ASSERT_EQ(ftd->Read(handle, rest, 2, n), FtOk);
    EXPECT_EQ(n, c.rxEmptied ? 0u : 2u) << c.mask;
  }
}

TEST_F(LibFtdiLine, PurgeEndsWhileTheDeviceKeepsTalking) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  chip->chatters = true;
  EXPECT_EQ(ftd->Purge(handle, 3), FtOk);
  chip->plugged = false;
  EXPECT_NE(ftd->Purge(handle, 3), FtOk);
}

TEST_F(LibFtdiLine, TheBaudRateIsTrueInEveryBitMode) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> modes;  // bit modes set before the rate, in order
  };
  const std::vector<Case> cases = {{"no bit mode", {}},
                                   {"CBUS bit-bang", {0x20}},
                                   {"CBUS, then reset", {0x20, 0x00}},
                                   {"CBUS twice", {0x20, 0x20}}};
  for (const Case& c : cases) {
    Restart();
    std::shared_ptr<FakeChip> chip;
    const FtHandle handle = OpenFt232r(chip);
    for (const std::uint8_t mode : c.modes) ASSERT_EQ(ftd->SetBitMode(handle, 0xF8, mode), FtOk);
    const bool flagBefore = chip->bitbangFlag;
    ASSERT_EQ(ftd->SetBaudRate(handle, 2400), FtOk) << c.name;
    EXPECT_EQ(chip->baudOnLine, 2400) << c.name;
    EXPECT_EQ(chip->bitbangFlag, flagBefore) << c.name;  // libftdi's own state left as it was
  }
}

TEST_F(LibFtdiLine, BaudRateFailuresAreReported) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  EXPECT_NE(ftd->SetBaudRate(handle, 0), FtOk);
  EXPECT_NE(ftd->SetBaudRate(handle, 0x80000000u), FtOk);
  EXPECT_EQ(chip->baudOnLine, 9600);
  chip->plugged = false;
  EXPECT_NE(ftd->SetBaudRate(handle, 2400), FtOk);
}

TEST_F(LibFtdiLine, LineSettingsPassOnlyWhatLibftdiCanDo) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  struct Case {
    std::uint8_t bits, stop, parity;
    bool ok;
  };
  for (const Case& c : {Case{8, 0, 0, true}, Case{7, 2, 2, true}, Case{8, 0, 4, true},
                        Case{9, 0, 0, false}, Case{8, 1, 0, false}, Case{8, 0, 5, false}}) {
    chip->bits = -1;
    const FtStatus status = ftd->SetDataCharacteristics(handle, c.bits, c.stop, c.parity);
    EXPECT_EQ(status == FtOk, c.ok) << int{c.bits} << int{c.stop} << int{c.parity};
    EXPECT_EQ(chip->bits, c.ok ? c.bits : -1) << int{c.bits} << int{c.stop} << int{c.parity};
    if (c.ok) {
      EXPECT_EQ(chip->stopBits, c.stop);
      EXPECT_EQ(chip->parity, c.parity);
    }
  }
  for (const int flow : {0x0000, 0x0100, 0x0200}) {
    EXPECT_EQ(ftd->SetFlowControl(handle, static_cast<std::uint16_t>(flow), 0, 0), FtOk);
    EXPECT_EQ(chip->flow, flow);
  }
  EXPECT_NE(ftd->SetFlowControl(handle, 0x0400, 0x11, 0x13), FtOk);
  EXPECT_EQ(chip->flow, 0x0200);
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
    const FtHandle handle = OpenFt232r(chip);
    chip->dataBusPins = static_cast<std::uint8_t>(dataBus);
    for (const std::uint8_t change : kConnectChanges)
      ASSERT_EQ(SetControlLines(*ftd, handle, 0x0F, change), 0) << dataBus;
    EXPECT_EQ(chip->cbusMasks, kConnectMasks) << dataBus;
    EXPECT_EQ(chip->bitMode, FtBitModeCbus) << dataBus;
  }
}

TEST_F(LibFtdiLine, DrivenLinesKeepTheirLevelsWhateverTheyReadBack) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  chip->cbusHeldLow = 0x03;  // a load on CBUS0/1 stronger than the chip's outputs
  for (const std::uint8_t change : kConnectChanges)
    ASSERT_EQ(SetControlLines(*ftd, handle, 0x0F, change), 0);
  EXPECT_EQ(chip->cbusMasks, kConnectMasks);
}

TEST_F(LibFtdiLine, TheLevelsReportedAreTheDrivenOnesAndThePinsOfTheOthers) {
  struct Case {
    const char* name;
    std::uint8_t mask;
    std::uint8_t mode;
    std::uint8_t heldLow;
    std::uint8_t levels;
  };
  const std::vector<Case> cases = {
      {"all four driven", 0xF5, FtBitModeCbus, 0x0F, 0x05},
      {"CBUS3 an input, pulled up", 0x75, FtBitModeCbus, 0x00, 0x0D},
      {"CBUS3 an input, held low", 0x75, FtBitModeCbus, 0x08, 0x05},
      {"no line driven", 0x00, FtBitModeCbus, 0x06, 0x09},
      {"bit mode reset: nothing driven, the data bus is no answer", 0xF0, 0x00, 0x00, 0x0F},
  };
  for (const Case& c : cases) {
    Restart();
    std::shared_ptr<FakeChip> chip;
    const FtHandle handle = OpenFt232r(chip);
    chip->dataBusPins = 0xA0;
    chip->cbusHeldLow = c.heldLow;
    ASSERT_EQ(ftd->SetBitMode(handle, 0xF0, FtBitModeCbus), FtOk);  // all driven low before
    ASSERT_EQ(ftd->SetBitMode(handle, c.mask, c.mode), FtOk) << c.name;
    std::uint8_t levels = 0xEE;
    ASSERT_EQ(ftd->GetBitMode(handle, levels), FtOk) << c.name;
    EXPECT_EQ(levels, c.levels) << c.name;
  }
}

TEST_F(LibFtdiLine, ControlLinesFailOnAnUnpluggedAdapter) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  ASSERT_EQ(SetControlLines(*ftd, handle, 0x0F, 0x88), 0);
  chip->plugged = false;
  std::uint8_t levels = 0;
  EXPECT_NE(ftd->GetBitMode(handle, levels), FtOk);
  EXPECT_NE(ftd->SetBitMode(handle, 0xF0, FtBitModeCbus), FtOk);
  EXPECT_EQ(SetControlLines(*ftd, handle, 0x0F, 0x80), -1);
}

TEST_F(LibFtdiLine, TheTransmitQueueIsNotEmptyWhileTheChipStillSends) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  ASSERT_EQ(ftd->SetBaudRate(handle, 2400), FtOk);
  const std::vector<std::uint8_t> block(24, 0x5A);  // 100 ms on the line at 2400 baud
  std::uint32_t written = 0;
  ASSERT_EQ(ftd->Write(handle, block.data(), 24, written), FtOk);
  const Millis start = clock.Now();
  std::uint32_t rx = 9, tx = 0, events = 9;
  ASSERT_EQ(ftd->GetStatus(handle, rx, tx, events), FtOk);
  EXPECT_NE(tx, 0u);
  EXPECT_EQ(rx, 0u);
  clock.SleepUntil(start + 99);
  ASSERT_EQ(ftd->GetStatus(handle, rx, tx, events), FtOk);
  EXPECT_NE(tx, 0u);
  clock.SleepUntil(start + 100);
  ASSERT_EQ(ftd->GetStatus(handle, rx, tx, events), FtOk);
  EXPECT_EQ(tx, 0u);

  // Purging the transmit queue empties the chip's transmitter at once.
  ASSERT_EQ(ftd->Write(handle, block.data(), 24, written), FtOk);
  ASSERT_EQ(ftd->Purge(handle, FtPurgeTx), FtOk);
  ASSERT_EQ(ftd->GetStatus(handle, rx, tx, events), FtOk);
  EXPECT_EQ(tx, 0u);
}

TEST_F(LibFtdiLine, CloseAdapterWaitsUntilTheBytesHaveLeftTheChip) {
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
    const FtHandle handle = OpenFt232r(chip);
    const Millis start = clock.Now();
    chip->transmitsUntil = c.busyFor == NeverEmpties ? NeverEmpties : start + c.busyFor;
    // Unplugged far beyond the bound unless earlier, so a close without a bound ends wrongly
    // instead of never.
    chip->unplugAt = start + (c.unplugAfter >= 0 ? c.unplugAfter : 10 * CloseDrainLimitMs);
    const FtStatus status = CloseAdapter(*ftd, clock, handle);
    EXPECT_EQ(status == FtOk, c.unplugAfter < 0) << c.name;
    EXPECT_FALSE(chip->open) << c.name;
    EXPECT_GE(chip->closedAt - start, c.closedAfter) << c.name;
    EXPECT_LE(chip->closedAt - start, c.closedAfter + CloseDrainPollMs) << c.name;
  }
}

TEST_F(LibFtdiLine, CloseAdapterAfterABlockWaitsForItsLineTime) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  ASSERT_EQ(ftd->SetBaudRate(handle, 2400), FtOk);
  const std::vector<std::uint8_t> block(67, 0xA5);  // 67 x 10 bits at 2400 baud: 280 ms
  const Millis start = clock.Now();
  ASSERT_EQ(WriteBytes(*ftd, handle, block.data(), 67), 0);
  ASSERT_EQ(CloseAdapter(*ftd, clock, handle), FtOk);
  EXPECT_GE(chip->closedAt - start, 280 + 150);
  EXPECT_LE(chip->closedAt - start, 280 + CloseDrainPollMs + 150);
}

}  // namespace
}  // namespace tq58::test

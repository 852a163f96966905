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

TEST_F(LibFtdiLine, ControlLinesGoThroughCbusBitBang) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  chip->pins = 0xA5;  // only the low nibble is CBUS0..3
  std::uint8_t levels = 0;
  ASSERT_EQ(ftd->GetBitMode(handle, levels), FtOk);
  EXPECT_EQ(levels, 0x05);

  // CBUS3 high, the others as read: 0101 -> 1101, all four lines outputs.
  ASSERT_EQ(SetControlLines(*ftd, handle, 0x0F, 0x88), 0);
  EXPECT_EQ(chip->bitMask, 0xFD);
  EXPECT_EQ(chip->bitMode, FtBitModeCbus);

  chip->plugged = false;
  EXPECT_NE(ftd->GetBitMode(handle, levels), FtOk);
  EXPECT_NE(ftd->SetBitMode(handle, 0xF0, FtBitModeCbus), FtOk);
  EXPECT_EQ(SetControlLines(*ftd, handle, 0x0F, 0x80), -1);
}

TEST_F(LibFtdiLine, CloseAdapterDoesNotWaitOnAQueueThatCannotFill) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  const Millis start = clock.Now();
  EXPECT_EQ(CloseAdapter(*ftd, clock, handle), FtOk);
  EXPECT_EQ(clock.Now() - start, 150);
  EXPECT_FALSE(chip->open);
}

}  // namespace
}  // namespace tq58::test

// Block programming through the bootloader, against a scripted device on the virtual clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/Update.h"
#include "state/Update.h"
#include "device/DeviceInternals.h"
#include "tq58/Port.h"
#include "support/AppFixture.h"
#include "support/FakeBootloader.h"

namespace tq58::test {
namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const Bytes Handshake{0xC9};
const Bytes EndFrame{0xFF, 0xFF};
const std::string HandshakeFault = "Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau";

class BootloaderTest : public AppFixture {
 protected:
  BootloaderTest() {
    Internal(app.device).link().EnsureOpen();
    CreateRegion(0, ApplicationAreaSize - 1, 0xFFFFFFFF, 0xFF, region);
    app.form.Memo1.onLineAdded = [this](const std::string& line) { logged.push_back(line); };
  }
  // Blocks' worth of data from address 0: the highest address written is blocks * 64 - 1.
  void Image(int blocks) {
    const auto size = static_cast<std::size_t>(blocks) * BootloaderBlockSize;
    for (std::size_t i = 0; i < size; ++i) region.buffer[i] = static_cast<std::uint8_t>(i * 7);
    region.lowest = 0;
    region.highest = static_cast<std::uint32_t>(size - 1);
  }
  Programming Run() {
    ftd.writes.clear();
    return ProgrammingOf(app, ProgramBlocks(app.device, region));
  }
  Bytes Frame(int block) const {
    const BlockFrame f = MakeBlockFrame(region, block);
    return Bytes(f.begin(), f.end());
  }
  std::vector<int> BlocksSent() const {
    std::vector<int> sent;
    for (const auto& b : device.blocks) sent.push_back(b.block);
    return sent;
  }

  FakeBootloader device{ftd, app.form};
  MemoryRegion region;
  std::vector<std::string> logged;  // every line, also those the verdict clears away
};

TEST_F(BootloaderTest, TwoGoodBlocks) {
  Image(2);
  app.form.gbDongle.setColour(Colour::Lime);
  const Programming run = Run();
  EXPECT_EQ(run.result, ProgrammingRanToItsEnd);
  EXPECT_TRUE(run.outcome.ok());
  EXPECT_THAT(ftd.writes, ElementsAre(Handshake, Frame(0), Frame(1), EndFrame));
  EXPECT_THAT(logged, ElementsAre("Verbindungsaufbau", "Antwort", "Block 0 von 2",
                                  "Warte auf Blockprogrammierung:", "Block ok", "Block 1 von 2",
                                  "Warte auf Blockprogrammierung:", "Block ok", "Block 1 von 2",
                                  "Programmierung erfolgreich!", "Bitte neu verbinden!"));
  EXPECT_THAT(Log(), ElementsAre("Programmierung erfolgreich!", "Bitte neu verbinden!"));
  EXPECT_THAT(host.beeps, ElementsAre(MB_ICONWARNING));
  EXPECT_EQ(app.form.gbDongle.colour(), Colour::BtnFace);
  const ProgressBar& bar = app.form.pbAktiv;
  EXPECT_EQ(bar.max(), 2);
  EXPECT_FALSE(bar.visible());
  EXPECT_EQ(bar.barColour(), Colour::Blue);
  // Shown while the blocks went out: the bar at the block, the label blinking.
  ASSERT_EQ(device.blocks.size(), 2u);
  EXPECT_EQ(device.blocks[0].position, 0);
  EXPECT_EQ(device.blocks[1].position, 1);
  EXPECT_EQ(host.processed, 2);
}

TEST_F(BootloaderTest, BlockFrameCarriesTheNumberAndThePlainSum) {
  MemoryRegion big;
  CreateRegion(0, 0x103 * BootloaderBlockSize - 1, 0xFFFFFFFF, 0x00, big);
  for (std::size_t i = 0; i < BootloaderBlockSize; ++i) {
    big.buffer[BootloaderBlockSize + i] = static_cast<std::uint8_t>(0x80 + i);
    big.buffer[0x102 * BootloaderBlockSize + i] = 0x01;
  }
  const BlockFrame one = MakeBlockFrame(big, 1);
  EXPECT_EQ(one[0], 0x01);
  EXPECT_EQ(one[1], 0x00);
  EXPECT_EQ(one[2], 0x80);
  EXPECT_EQ(one[65], 0xBF);
  // 1 + (0x80 + ... + 0xBF) = 1 + 64 * 0x80 + 2016, low 8 bits: the block number counts.
  EXPECT_EQ(one[66], static_cast<std::uint8_t>(1 + 64 * 0x80 + 2016));
  const BlockFrame high = MakeBlockFrame(big, 0x102);
  EXPECT_EQ(high[0], 0x02);
  EXPECT_EQ(high[1], 0x01);
  EXPECT_EQ(high[66], 0x02 + 0x01 + 64);
}

TEST(BlockCountTest, FromTheHighestAddressWritten) {
  struct Case {
    std::uint32_t lowest, highest;
    int blocks;
  } const cases[] = {
      {0, 0x3F, 1}, {0x3F, 0x40, 2}, {0, 0x39FF, 232}, {0x100, 0x100, 5}, {0x39FF, 0, 0}};
  for (const Case& c : cases) {
    MemoryRegion region;
    region.lowest = c.lowest;
    region.highest = c.highest;
    EXPECT_EQ(BlockCount(region), c.blocks) << std::hex << c.highest;
  }
}

TEST_F(BootloaderTest, HandshakeAnswers) {
  struct Case {
    const char* name;
    Bytes answer;
    bool accepted;
  } const cases[] = {
      {"echo and acknowledgement", {0xC9, 0x06}, true},
      {"acknowledgement alone", {0x06}, false},
      {"echo and another byte", {0xC9, 0x07}, false},
      {"echo alone", {0xC9}, false},
      {"silence", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.form.Memo1.Clear();
    app.form.pbAktiv.setVisible(false);
    device.handshakeAnswer = c.answer;
    Image(1);
    const Programming run = Run();
    if (c.accepted) {
      EXPECT_EQ(run.result, ProgrammingRanToItsEnd);
      EXPECT_EQ(ftd.writes.size(), 3u);
      continue;
    }
    EXPECT_EQ(run.result, ProgrammingFault);
    EXPECT_EQ(run.outcome.reason(), HandshakeFault);
    EXPECT_THAT(ftd.writes, ElementsAre(Handshake));
    EXPECT_THAT(Log(), ElementsAre("Verbindungsaufbau", "Antwort", HandshakeFault));
    EXPECT_FALSE(app.form.pbAktiv.visible());
  }
  EXPECT_EQ(BootloaderAck, 0x06);
}

// The blocks go through the link, with its rule: an adapter that fails a read is forgotten
// there and then, and nothing more is sent into it; the run ends as a fault.
TEST_F(BootloaderTest, AnAdapterThatFailsIsForgottenAndTheRunEnds) {
  Image(3);
  device.blockAnswers = {0x00};
  int reads = 0;
  const auto failAfterFirstBlock = [&] { return ++reads > 4; };  // handshake 2, echo, answer
  ftd.readFailsWhen = failAfterFirstBlock;
  const Programming run = Run();
  EXPECT_EQ(run.result, ProgrammingFault);
  EXPECT_FALSE(app.device.PortOpen());
  EXPECT_THAT(ftd.writes, ElementsAre(Handshake, Frame(0), Frame(1)));
  // Said as the adapter's loss, not as an answer the bootloader would have given.
  EXPECT_THAT(logged, Contains("Verbindung zum Adapter mit Port-ID 1 verloren !"));
  EXPECT_THAT(logged, Not(Contains("Fehler: Unbekannte Blockantwort")));
  ftd.readFailsWhen = nullptr;
}

TEST_F(BootloaderTest, AFaultyBlockIsRepeatedAndTheRunStillFails) {
  Image(2);
  device.blockAnswers = {0xFF, 0xFF, 0x00};
  const Programming run = Run();
  EXPECT_EQ(run.result, ProgrammingRanToItsEnd);
  EXPECT_EQ(run.outcome.reason(), "Programmierung fehlgeschlagen!");
  EXPECT_THAT(BlocksSent(), ElementsAre(0, 0, 0, 1));
  EXPECT_EQ(ftd.CountWrites(Frame(0)), 3);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "Block fehlerhaft!"), 2);
  EXPECT_THAT(Log(), ElementsAre("Programmierung fehlgeschlagen!"));
  EXPECT_THAT(host.beeps, ElementsAre(MB_ICONHAND));
  EXPECT_EQ(ftd.writes.back(), EndFrame);
  // The label blinks by block number; a repeated block keeps its colour.
  std::vector<Colour> colours;
  for (const auto& b : device.blocks) colours.push_back(b.label);
  EXPECT_THAT(colours, ElementsAre(Colour::Yellow, Colour::Yellow, Colour::Yellow, Colour::Lime));
  EXPECT_EQ(host.processed, 4);
}

TEST_F(BootloaderTest, AnUnknownAnswerOrNoneEndsTheRunAsAFault) {
  for (const int answer : {0x42, 0x01, Silence}) {
    SCOPED_TRACE(answer);
    app.form.Memo1.Clear();
    host.beeps.clear();
    Image(3);
    device.blockAnswers = {0x00, answer};
    const Programming run = Run();
    EXPECT_EQ(run.result, ProgrammingFault);
    EXPECT_EQ(run.outcome.reason(), "Fehler: Unbekannte Blockantwort");
    EXPECT_THAT(BlocksSent(), ElementsAre(0, 1));
    EXPECT_NE(ftd.writes.back(), EndFrame);
    EXPECT_EQ(Log().front(), "Verbindungsaufbau");  // not cleared
    EXPECT_EQ(Log().back(), "Fehler: Unbekannte Blockantwort");
    EXPECT_TRUE(app.form.pbAktiv.visible());
    EXPECT_EQ(app.form.pbAktiv.barColour(), Colour::Red);
    EXPECT_EQ(app.form.pbAktiv.position(), 1);
    EXPECT_TRUE(host.beeps.empty());
    device.blocks.clear();
  }
}

TEST_F(BootloaderTest, RepeatsOfABlockAreBounded) {
  Image(2);
  // As many 0xFF as repeats are allowed, then 0x00: the run goes on.
  device.blockAnswers.assign(BlockRepeatLimit, 0xFF);
  EXPECT_EQ(Run().result, ProgrammingRanToItsEnd);
  EXPECT_EQ(ftd.CountWrites(Frame(0)), BlockRepeatLimit + 1);
  EXPECT_EQ(ftd.writes.back(), EndFrame);

  // A bootloader that answers every frame with 0xFF: the block goes out once and
  // BlockRepeatLimit times again, then the run ends as a fault.
  device.otherwise = 0xFF;
  app.form.Memo1.Clear();
  const Programming run = Run();
  EXPECT_EQ(run.result, ProgrammingFault);
  EXPECT_EQ(ftd.CountWrites(Frame(0)), BlockRepeatLimit + 1);
  EXPECT_EQ(ftd.CountWrites(Frame(1)), 0);
  EXPECT_NE(ftd.writes.back(), EndFrame);
  const std::vector<std::string> log = Log();
  EXPECT_EQ(log.back(), "Fehler: Block 0 auch nach 10 Wiederholungen fehlerhaft");
  EXPECT_EQ(std::count(log.begin(), log.end(), "Block fehlerhaft!"), BlockRepeatLimit + 1);
}

TEST_F(BootloaderTest, NothingWrittenSendsNoBlockButTheEndFrame) {
  const Programming run = Run();
  EXPECT_TRUE(run.outcome.ok());
  EXPECT_THAT(ftd.writes, ElementsAre(Handshake, EndFrame));
  EXPECT_THAT(logged, ElementsAre("Verbindungsaufbau", "Antwort", "Block 0 von 0",
                                  "Programmierung erfolgreich!", "Bitte neu verbinden!"));
  EXPECT_EQ(app.form.pbAktiv.max(), 0);
}

TEST_F(BootloaderTest, TheTraceShowsTheBytesUnderTheirLabels) {
  app.device.SetTraceEnabled(true);
  Image(1);
  Run();
  const std::string frameBytes = HexByteText(Frame(0).data(), BootloaderFrameSize);
  EXPECT_EQ(frameBytes.substr(0, 12), "00 00 00 07 ");
  EXPECT_THAT(logged, ::testing::IsSupersetOf({std::string("c9"), std::string("c9 06"), frameBytes,
                                               std::string("00"), std::string("ff ff")}));
  EXPECT_THAT(logged, Contains("Verbindungsaufbau"));
}

}  // namespace
}  // namespace tq58::test

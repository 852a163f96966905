// The simulated device's bootloader: switched to with 58 FF 57, then handshake, 67-byte block
// frames and the end frame, on the virtual clock.

#include "adapters/sim/SimBootloader.h"
#include "sim/SimFixture.h"
#include "adapters/sim/SimSignal.h"

namespace tq58::simtest {
namespace {

Bytes BlockFrame(int block, const Bytes& image) {
  return simtest::BlockFrame(block, image.data() + block * SimBootBlockSize);
}

Bytes TestImage() {
  Bytes image(static_cast<std::size_t>(SimApplicationSize));
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<std::uint8_t>(SimNoise(7, i, 127) + 128);
  }
  return image;
}

class SimBootloaderRun : public SimFixture {
 protected:
  // Switches the device to its bootloader and reopens the adapter, as an update does.
  void EnterBootloader() {
    Restart();
    ASSERT_EQ(Exchange(Frame(0x58, 0xFF), 1).reply.size(), 1u);
    port.reset();
    port = bench.Open(adapter.Config().portId, 2400);
    ASSERT_NE(port, nullptr);
  }
  void Handshake() { EXPECT_EQ(Exchange({SimBootHandshake}, 1).echo, Bytes{SimBootHandshake}); }
  std::uint8_t SendBlock(const Bytes& frame) {
    const Reply r = Exchange(frame, 1);
    EXPECT_EQ(r.echo, frame);
    return r.reply.empty() ? 0x42 : r.reply[0];
  }
  void EndFrame() { EXPECT_EQ(Exchange({0xFF, 0xFF}, 0).echo, (Bytes{0xFF, 0xFF})); }

  const Bytes image = TestImage();
};

TEST_F(SimBootloaderRun, HandshakeIsEchoedAndAcknowledged) {
  EnterBootloader();
  const Reply r = Exchange({SimBootHandshake}, 1);
  EXPECT_EQ(r.echo, Bytes{SimBootHandshake});
  EXPECT_EQ(r.reply, Bytes{SimBootAck});
}

TEST_F(SimBootloaderRun, BytesBeforeTheHandshakeAreEchoedAndIgnored) {
  EnterBootloader();
  const Reply r = Exchange({0x55}, 1);
  EXPECT_EQ(r.echo, Bytes{0x55});
  EXPECT_TRUE(r.reply.empty());
}

TEST_F(SimBootloaderRun, AWholeApplicationAreaTakesItsLineTime) {
  const std::uint8_t counter = device->UpdateCounter();
  EnterBootloader();
  Handshake();
  const Millis start = clock.Now();
  for (int block = 0; block < SimApplicationBlocks; ++block) {
    ASSERT_EQ(SendBlock(BlockFrame(block, image)), SimBlockWritten) << "block " << block;
  }
  EndFrame();
  const Millis elapsed = clock.Now() - start;

  // 232 x (67 out, 67 echo, 1 answer) characters plus the end frame and its echo; the
  // programming of a block hides behind its echo, and each exchange ends on a whole ms.
  const Millis lineTime = LineToMsCeil((232 * (67 + 67 + 1) + 4) * LineTicksPerByte);
  EXPECT_GE(elapsed, lineTime);
  EXPECT_LE(elapsed, lineTime + 2 * 232);
  EXPECT_EQ(device->UpdateCounter(), counter + 1);
  EXPECT_EQ(device->FirmwareImage(), image);
  EXPECT_EQ(device->Mode(), SimMode::Operating);
  EXPECT_TRUE(Exchange(Frame(0xF0, 0xFF), 5).echo.empty()) << "operating mode after the update";
}

TEST_F(SimBootloaderRun, FaultyBlocksAreAnsweredFFAndExpectedAgain) {
  EnterBootloader();
  Handshake();
  Bytes badChecksum = BlockFrame(0, image);
  badChecksum.back() = static_cast<std::uint8_t>(badChecksum.back() + 1);
  Bytes badData = BlockFrame(0, image);
  badData[10] ^= 0x80;
  const struct {
    const char* what;
    Bytes frame;
    std::uint8_t answer;
  } steps[] = {
      {"wrong checksum", badChecksum, SimBlockFaulty},
      {"data changed on the way", badData, SimBlockFaulty},
      {"block 1 before block 0", BlockFrame(1, image), SimBlockFaulty},
      {"block 0 at last", BlockFrame(0, image), SimBlockWritten},
      {"block 0 once more", BlockFrame(0, image), SimBlockFaulty},
      {"block 1", BlockFrame(1, image), SimBlockWritten},
  };
  for (const auto& step : steps) EXPECT_EQ(SendBlock(step.frame), step.answer) << step.what;
  EndFrame();
  const Bytes twoBlocks(image.begin(), image.begin() + 2 * SimBootBlockSize);
  EXPECT_TRUE(std::equal(twoBlocks.begin(), twoBlocks.end(), device->FirmwareImage().begin()));
  EXPECT_EQ(device->FirmwareImage()[2 * SimBootBlockSize], 0xFF) << "erased, never written";
  ASSERT_EQ(device->Blocks().size(), 6u);
  EXPECT_EQ(device->Blocks()[2].block, 1);
}

TEST_F(SimBootloaderRun, AnEndFrameWithoutBlocksStillCountsAndRestarts) {
  const std::uint8_t counter = device->UpdateCounter();
  EnterBootloader();
  Handshake();
  EndFrame();
  EXPECT_EQ(device->UpdateCounter(), counter + 1);
  EXPECT_EQ(device->Mode(), SimMode::Operating);
  // A new connect finds the counter in cell 255.
  Restart();
  EXPECT_EQ(Exchange(Frame(0xFF, 0xFE), 2).reply, Bytes(2, device->UpdateCounter()));
}

TEST_F(SimBootloaderRun, ABlockBrokenOffIsForgottenAfterAPause) {
  EnterBootloader();
  Handshake();
  const Bytes frame = BlockFrame(0, image);
  Exchange(Bytes(frame.begin(), frame.begin() + 30), 0);
  clock.Sleep(100);
  EXPECT_EQ(SendBlock(frame), SimBlockWritten);
}

// The version the device reports after an update: its image's version record's, or the one
// it had when the image holds none.
TEST_F(SimBootloaderRun, AnUpdateBringsTheVersionOfItsImagesRecord) {
  struct Case {
    const char* what;
    Bytes record;  // at SimVersionRecordAddress
    std::uint8_t expected;
  };
  const std::uint8_t own = device->Config().firmwareVersion;
  const std::vector<Case> cases = {
      {"a record of 1.4", {'T', 'Q', 14, 0xFF - 14}, 14},
      {"a record of 2.0", {'T', 'Q', 20, 0xFF - 20}, 20},
      {"a complement that does not fit", {'T', 'Q', 14, 0xFF - 15}, own},
      {"no marker", {'X', 'Q', 14, 0xFF - 14}, own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes withRecord = image;
    std::copy(c.record.begin(), c.record.end(), withRecord.begin() + SimVersionRecordAddress);
    EnterBootloader();
    Handshake();
    const int blocks = SimVersionRecordAddress / SimBootBlockSize + 1;
    for (int block = 0; block < blocks; ++block)
      ASSERT_EQ(SendBlock(BlockFrame(block, withRecord)), SimBlockWritten) << "block " << block;
    EndFrame();
    EXPECT_EQ(device->FirmwareVersion(), c.expected);
    // Connect, version and read-out all say it.
    Restart();
    EXPECT_EQ(Exchange(Frame(0xF0, 0xFF), 5).reply.at(3), c.expected);
    EXPECT_EQ(Exchange(Frame(0x02, 0xFF), 5).reply.at(0), c.expected);
    EXPECT_EQ(Exchange(Frame(0xDD, 0xFF), SimReadOutSize).reply.at(51), c.expected);
    // The next case starts from the version the configuration gives.
    if (c.expected != own) {
      Bytes back = image;
      const Bytes ownRecord = {'T', 'Q', own, static_cast<std::uint8_t>(0xFF - own)};
      std::copy(ownRecord.begin(), ownRecord.end(), back.begin() + SimVersionRecordAddress);
      EnterBootloader();
      Handshake();
      for (int block = 0; block < blocks; ++block) SendBlock(BlockFrame(block, back));
      EndFrame();
      ASSERT_EQ(device->FirmwareVersion(), own);
    }
  }
}

}  // namespace
}  // namespace tq58::simtest

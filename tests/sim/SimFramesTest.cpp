// Raw frames through the bench's port against the simulated device in its configuration mode:
// every frame the program sends gets its echo and its reply.

#include <functional>
#include <string>

#include "adapters/sim/SimCalibration.h"
#include "sim/SimFixture.h"

namespace tq58::simtest {
namespace {

// One row of the table: a frame, the exact number of bytes due after its echo, and what must hold
// afterwards. EchoedThenAnswered checks echo and length for each row itself, so a row's check only
// looks at reply contents or device state.
struct FrameCase {
  std::string name;
  Bytes frame;
  int replyLength;  // what the device sends after the echo
  // Called only after the reply length has been asserted, so it may index up to replyLength. It
  // may be null when echo and length say enough.
  std::function<void(const Bytes& reply, SimDevice& device)> check;
};

// The id travels high byte first: 0x1234 would appear as 0x12 at `at` and 0x34 after it.
void ExpectIdAt(const Bytes& reply, std::size_t at, const SimDevice& device) {
  EXPECT_EQ(reply.at(at), device.Config().id >> 8);
  EXPECT_EQ(reply.at(at + 1), device.Config().id & 0xFF);
}

void ExpectChecksum(const Bytes& reply) {
  EXPECT_EQ(reply.back(), Sum8(reply, reply.size() - 1));
}

FrameCase Calibration(std::uint8_t function) {
  // The name is built from the offset to 0xC0, so 0xC1 becomes "Calibration1". The lambda captures
  // the function by value because it runs long after this call has returned.
  return {"Calibration" + std::to_string(function - 0xC0), Frame(function, 0xFF), 1,
          [function](const Bytes& reply, SimDevice&) { EXPECT_EQ(reply.at(0), function); }};
}

std::vector<FrameCase> FrameTable() {
  // The two wrong-checksum rows are each one too low: 0xF0 + 0xFF gives 0xEF but 0xEE is sent, and
  // 0x2A + 0x03 gives 0x2D but 0x2C is sent. Such frames are echoed, yet neither answered nor
  // stored.
  std::vector<FrameCase> cases = {
      {"Connect", Frame(0xF0, 0xFF), 5,
       [](const Bytes& r, SimDevice& d) {
         ExpectIdAt(r, 1, d);
         ExpectChecksum(r);
       }},
      {"Version", Frame(0x02, 0xFF), 5,
       [](const Bytes& r, SimDevice& d) {
         EXPECT_EQ(r.at(0), d.Config().firmwareVersion);
         ExpectIdAt(r, 1, d);
         EXPECT_EQ(r.at(3), d.Config().requiredToolVersion);
         ExpectChecksum(r);
       }},
      {"ReadOut", Frame(0xDD, 0xFF), 56,
       [](const Bytes& r, SimDevice& d) {
         // The read-out begins with the 32 cells in address order, so a reply index below 32 is
         // also a cell address.
         for (int a = 0; a < 32; ++a)
           EXPECT_EQ(r.at(static_cast<std::size_t>(a)), d.Cell(a)) << "cell " << a;
         // Bytes 32 and 33 hold a measured level that carries noise, so it is compared within the
         // noise amplitude instead of exactly.
         EXPECT_NEAR(Word(r, 32), SimRawLevel(d.Cell(2), 100), d.Config().noiseAmplitude);
         EXPECT_EQ(r.at(51), d.Config().firmwareVersion);
         ExpectIdAt(r, 52, d);
         EXPECT_EQ(r.at(54), d.Config().requiredToolVersion);
         ExpectChecksum(r);
       }},
      {"UpdateMode", Frame(0x58, 0xFF), 1,
       [](const Bytes&, SimDevice& d) { EXPECT_EQ(d.Mode(), SimMode::Bootloader); }},
      {"CellWrite", Frame(0x2A, 0x03), 0,
       [](const Bytes&, SimDevice& d) { EXPECT_EQ(d.Cell(3), 0x2A); }},
      {"CellWriteId", Frame(0x77, 0xC9), 0,
       [](const Bytes&, SimDevice& d) { EXPECT_EQ(d.Id() & 0xFF, 0x77); }},
      {"CellRead", Frame(0x10, 0xFE), 2,
       [](const Bytes& r, SimDevice& d) { EXPECT_EQ(r, Bytes(2, d.Cell(0x10))); }},
      {"CellReadIdHigh", Frame(0xC8, 0xFE), 2,
       [](const Bytes& r, SimDevice& d) {
         EXPECT_EQ(r, Bytes(2, static_cast<std::uint8_t>(d.Config().id >> 8)));
       }},
      {"CellReadUpdateCounter", Frame(0xFF, 0xFE), 2,
       [](const Bytes& r, SimDevice& d) { EXPECT_EQ(r, Bytes(2, d.UpdateCounter())); }},
      {"UnknownFunctionOnlyEchoed", Frame(0x77, 0xFF), 0, nullptr},
      {"WrongChecksumOnlyEchoed", Bytes{0xF0, 0xFF, 0xEE}, 0,
       [](const Bytes&, SimDevice& d) { EXPECT_FALSE(d.Frames().back().checksumOk); }},
      {"WrongChecksumWriteNotStored", Bytes{0x2A, 0x03, 0x2C}, 0,
       [](const Bytes&, SimDevice& d) { EXPECT_NE(d.Cell(3), 0x2A); }},
  };
  for (std::uint8_t f = 0xC1; f <= 0xC6; ++f) cases.push_back(Calibration(f));
  return cases;
}

class SimFrames : public SimFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SimFrames, EchoedThenAnswered) {
  const FrameCase& c = GetParam();
  Restart();
  const Reply r = Exchange(c.frame, c.replyLength);
  EXPECT_EQ(r.echo, c.frame);
  // This stops the test on a short reply, before a check would index past its end.
  ASSERT_EQ(r.reply.size(), static_cast<std::size_t>(c.replyLength));
  // Nothing more follows the reply.
  EXPECT_TRUE(Read(1).empty());
  // The device state is examined last, once the exchange is known to be complete.
  if (c.check) c.check(r.reply, *device);
}

INSTANTIATE_TEST_SUITE_P(FrameTable, SimFrames, ::testing::ValuesIn(FrameTable()), ByName{});

class SimStream : public SimFixture {};

TEST_F(SimStream, FramesWrittenInOneGoAreTakenApartAndEchoedWhole) {
  Restart();
  Bytes burst;
  for (int cell = 0; cell < 32; ++cell) {
    // Each cell gets its address plus one, so a frame split at the wrong place or a value stored
    // in a neighbouring cell shows up in the final loop.
    const Bytes f = Frame(static_cast<std::uint8_t>(cell + 1), static_cast<std::uint8_t>(cell));
    burst.insert(burst.end(), f.begin(), f.end());
  }
  // Cell writes have no reply, so the 96 echoed bytes are all that comes back.
  EXPECT_EQ(Exchange(burst, 0).echo, burst);
  for (int cell = 0; cell < 32; ++cell) EXPECT_EQ(device->Cell(cell), cell + 1);
}

TEST_F(SimStream, AFrameArrivingByteByByteIsAnswered) {
  Restart();
  const Bytes frame = Frame(0xF0, 0xFF);
  // The device has to assemble the frame across three separate writes. The echoes gather in the
  // receive queue and are read together afterwards.
  for (const std::uint8_t b : frame) port->Write(&b, 1);
  EXPECT_EQ(Read(3), frame);
  EXPECT_EQ(Read(5).size(), 5u);
}

// A stray byte before a frame: after a pause the device has given up on it and answers the
// frame; right before the frame it spoils the frame, which goes unanswered.
TEST_F(SimStream, AStrayByteSpoilsAFrameUnlessAPauseLiesBetween) {
  struct Case {
    Millis pause;
    bool answered;
  };
  for (const Case c : {Case{100, true}, Case{0, false}}) {
    Restart();
    const std::uint8_t stray = 0x42;
    port->Write(&stray, 1);
    // The stray byte is echoed as well. Reading it here keeps it out of the echo that Exchange
    // collects.
    EXPECT_EQ(Read(1), Bytes{stray});
    clock.Sleep(c.pause);
    // Without a pause the device takes 0x42, 0x02, 0xFF as one frame, whose sum would have to be
    // 0x44, so it fails. The restart at the top of the loop gives each case a fresh start.
    const Reply r = Exchange(Frame(0x02, 0xFF), 5);
    // The echo does not depend on the frame being understood, so it is expected whole in both
    // cases.
    EXPECT_EQ(r.echo, Frame(0x02, 0xFF));
    EXPECT_EQ(r.reply.size(), c.answered ? 5u : 0u) << "pause " << c.pause;
  }
}

}  // namespace
}  // namespace tq58::simtest

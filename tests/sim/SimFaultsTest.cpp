// Faults the simulated device and adapter produce on demand.

#include <functional>
#include <string>

#include "adapters/sim/SimCells.h"
#include "sim/SimFixture.h"

namespace tq58::simtest {
namespace {

// A reply as the program judges it: whole, and with its checksum or its two equal bytes.
bool Intact(const Bytes& frame, const Bytes& reply, int length) {
  // The length test comes first because the lines below index into the reply. A silent device or a
  // reply cut to nothing ends here.
  if (reply.size() != static_cast<std::size_t>(length)) return false;
  // A cell read (command 0xFE) has no checksum. The device sends the cell's value twice, so
  // equality is the only check possible.
  if (frame[1] == 0xFE) return reply[0] == reply[1];
  return reply.back() == Sum8(reply, reply.size() - 1);
}

struct ReplyFaultCase {
  std::string name;
  std::function<void(SimDeviceFaults&)> arm;
  Bytes frame;
  int replyLength;
  // The length of this list also sets how many exchanges the test runs. {false, false, true} means
  // that the fault spoils two replies and has worn off by the third.
  std::vector<bool> intact;  // one entry per exchange in a row
};

// CutReplies takes how many replies to cut and how many bytes to leave: (1, 3) leaves 3 of the 5
// connect bytes once, and (SimAlways, 55) leaves each read-out one byte short of 56 for as long as
// the test runs.
std::vector<ReplyFaultCase> ReplyFaultTable() {
  const Bytes connect = Frame(0xF0, 0xFF), readOut = Frame(0xDD, 0xFF), cell = Frame(5, 0xFE);
  return {
      {"Silence", [](SimDeviceFaults& f) { f.silent = true; }, connect, 5, {false, false}},
      {"CutShortOnce", [](SimDeviceFaults& f) { f.CutReplies(1, 3); }, connect, 5, {false, true}},
      {"CutToNothingTwice",
       [](SimDeviceFaults& f) { f.CutReplies(2, 0); },
       readOut,
       56,
       {false, false, true}},
      {"CutAlways",
       [](SimDeviceFaults& f) { f.CutReplies(SimAlways, 55); },
       readOut,
       56,
       {false, false, false}},
      {"ChecksumTwice",
       [](SimDeviceFaults& f) { f.CorruptReplies(2); },
       connect,
       5,
       {false, false, true}},
      {"ReadOutDataByte",
       [](SimDeviceFaults& f) { f.CorruptReplies(1, 32); },
       readOut,
       56,
       {false, true}},
      {"CellReadUnequal", [](SimDeviceFaults& f) { f.CorruptReplies(1); }, cell, 2, {false, true}},
  };
}

class SimReplyFaults : public SimFixture, public ::testing::WithParamInterface<ReplyFaultCase> {};

TEST_P(SimReplyFaults, SpoilTheRepliesTheySayAndThenWearOff) {
  const ReplyFaultCase& c = GetParam();
  Restart();
  // The fault is armed after the restart, so its count starts with the first exchange of the loop.
  c.arm(device->Faults());
  for (std::size_t round = 0; round < c.intact.size(); ++round) {
    const Reply r = Exchange(c.frame, c.replyLength);
    EXPECT_EQ(Intact(c.frame, r.reply, c.replyLength), c.intact[round]) << "exchange " << round;
    // Leftover bytes would be read as the echo of the next round, so each round ends with empty
    // queues.
    port->Purge();
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SimReplyFaults, ::testing::ValuesIn(ReplyFaultTable()), ByName{});

class SimFaults : public SimFixture {};

TEST_F(SimFaults, ASilentDeviceStillHearsAndActs) {
  Restart();
  device->Faults().silent = true;
  // The echo comes from the device too, so silence removes it along with any reply. The write of
  // 0x21 to cell 3 must still take effect.
  EXPECT_TRUE(Exchange(Frame(0x21, 0x03), 0).echo.empty());
  EXPECT_EQ(device->Cell(3), 0x21);
}

TEST_F(SimFaults, AWrongCalibrationAcknowledgementSkipsTheFunction) {
  Restart();
  // The signal is changed so that a calibration that really runs stores a different W1Min. The
  // last check depends on that difference.
  device->SetSignalPercent(30);
  clock.Sleep(600);
  const std::uint8_t w1Min = device->Cell(simcell::W1Min);
  // One acknowledgement is replaced by 0x00. A calibration normally answers with its own function
  // code, so the second 0xC1 gets 0xC1 back and does its work.
  device->Faults().WrongCalibrationAck(0x00, 1);
  EXPECT_EQ(Exchange(Frame(0xC1, 0xFF), 1).reply, Bytes{0x00});
  EXPECT_EQ(device->Cell(simcell::W1Min), w1Min);
  EXPECT_EQ(Exchange(Frame(0xC1, 0xFF), 1).reply, Bytes{0xC1});
  EXPECT_NE(device->Cell(simcell::W1Min), w1Min);
}

TEST_F(SimFaults, AStuckCellKeepsReturningItsValue) {
  // The cell is stuck before the restart, which shows that restarting does not free it.
  device->StickCell(simcell::WMin(2), 0x33);
  Restart();
  WriteCell(simcell::WMin(2), 0x10);
  EXPECT_EQ(Exchange(Frame(static_cast<std::uint8_t>(simcell::WMin(2)), 0xFE), 2).reply,
            (Bytes{0x33, 0x33}));
  EXPECT_EQ(ReadOut().at(simcell::WMin(2)), 0x33);
  Exchange(Frame(0xC3, 0xFF), 1);  // calibration cannot write it either
  EXPECT_EQ(device->Cell(simcell::WMin(2)), 0x33);
  device->Faults().ReleaseCell(simcell::WMin(2));
  // Releasing the cell is followed by a new write, because the earlier 0x10 was sent while the
  // cell was stuck.
  WriteCell(simcell::WMin(2), 0x10);
  EXPECT_EQ(device->Cell(simcell::WMin(2)), 0x10);
}

TEST_F(SimFaults, DroppedWritesAreLostUntilTheyWearOff) {
  Restart();
  const std::uint8_t old = device->Cell(simcell::MinTime);
  device->Faults().DropCellWrites(simcell::MinTime, 2);
  // The same write is sent three times: two are dropped and the third stores 77. The braces around
  // 77 give the list a single element type, without which the loop would not compile.
  for (const std::uint8_t expected : {old, old, std::uint8_t{77}}) {
    WriteCell(simcell::MinTime, 77);
    EXPECT_EQ(ReadOut().at(simcell::MinTime), expected);
  }
}

TEST_F(SimFaults, ScriptedBlockAnswersComeInOrderAndOnlyAWrittenBlockIsStored) {
  Restart();
  // Function 0x58 moves the device into its bootloader, which must then get the handshake byte
  // before it takes blocks.
  Exchange(Frame(0x58, 0xFF), 1);
  Exchange({SimBootHandshake}, 1);
  // The script covers the first three block frames. The fourth, block 1, is past its end and gets
  // the device's own answer.
  device->Faults().ScriptBlockAnswers({0xFF, 0xFF, 0x00});
  const Bytes data(SimBootBlockSize, 0xA5);
  const Bytes block0 = BlockFrame(0, data.data());
  Bytes block1 = block0;
  block1[0] = 1;
  // Changing the block number changes the sum, so the copied checksum has to be computed again
  // over everything before it.
  block1.back() = Sum8(block1, block1.size() - 1);
  const std::vector<std::pair<Bytes, std::uint8_t>> steps = {
      {block0, 0xFF}, {block0, 0xFF}, {block0, 0x00}, {block1, 0x00}};
  for (const auto& [frame, answer] : steps) EXPECT_EQ(Exchange(frame, 1).reply, Bytes{answer});
  EXPECT_EQ(device->FirmwareImage().at(SimBootBlockSize), 0xA5);
  // Block 1 starts one block size into the image. The first byte after it still reads 0xFF, as
  // nothing was written there.
  EXPECT_EQ(device->FirmwareImage().at(2 * SimBootBlockSize), 0xFF);
}

TEST_F(SimFaults, AnAdapterUnpluggedAtAGivenWriteFailsFromThereOn) {
  for (const int n : {1, 3}) {
    // The previous round leaves the adapter unplugged, so the old port is dropped and the adapter
    // plugged in again before a new one is opened.
    port.reset();
    adapter.Replug();
    port = bench.Open(1, 2400);
    ASSERT_NE(port, nullptr);
    Restart();
    adapter.UnplugOnWrite(n);
    // The countdown counts calls to Write, not bytes: with n = 3 two whole frames go out and the
    // third call fails. With n = 1 this loop does not run.
    for (int write = 1; write < n; ++write) {
      EXPECT_EQ(port->Write(Frame(0xF0, 0xFF).data(), 3), 0) << write;
    }
    EXPECT_EQ(port->Write(Frame(0xF0, 0xFF).data(), 3), -2);
    std::uint8_t buffer[5];
    EXPECT_EQ(port->Read(buffer, 5), -1);
    EXPECT_FALSE(port->DriveCbus(0x44));
    EXPECT_EQ(port->Unsent(), std::nullopt);
    EXPECT_TRUE(bench.List(4).empty());
    EXPECT_EQ(bench.Open(1, 2400), nullptr);
  }
}

TEST_F(SimFaults, AnAdapterUnpluggedAtATimeIsGoneFromTheFirstCallAtThatMoment) {
  Restart();
  const Millis deadline = clock.Now() + 1000;
  adapter.UnplugAt(deadline);
  clock.SleepUntil(deadline - 100);
  // The exchange is 11 characters at 1/240 s, about 46 ms, so it ends well before the deadline 100
  // ms away.
  EXPECT_EQ(Exchange(Frame(0xF0, 0xFF), 5).reply.size(), 5u);
  clock.SleepUntil(deadline - 1);
  EXPECT_EQ(port->Unsent(), 0u) << "a millisecond before";
  clock.SleepUntil(deadline + 3000);
  // The unplug takes effect only when a port call notices that the time has passed. Plugged()
  // merely reports the state, so it is still true here and turns false after the Read below.
  EXPECT_TRUE(adapter.Plugged()) << "nothing runs between calls";
  std::uint8_t buffer[5];
  EXPECT_EQ(port->Read(buffer, 5), -1);
  EXPECT_FALSE(adapter.Plugged());
  EXPECT_EQ(device->Mode(), SimMode::Reset);
  EXPECT_EQ(port->Write(Frame(0xF0, 0xFF).data(), 3), -2);
}

TEST_F(SimFaults, ACallBegunBeforeTheUnplugTimeEndsAsIfTheAdapterWereStillThere) {
  Restart();
  port->Write(Frame(0xF0, 0xFF).data(), 3);
  adapter.UnplugAt(clock.Now() + 10);
  std::uint8_t buffer[16];
  // The write has returned, but 3 echo and 5 reply bytes need about 33 ms more, beyond the unplug
  // time 10 ms away. The time is judged when a call begins, so this read still gets all 8 and the
  // next one fails.
  EXPECT_EQ(port->Read(buffer, 16), 8) << "echo and reply, then the time-out";
  EXPECT_EQ(port->Read(buffer, 1), -1);
}

TEST_F(SimFaults, AnAdapterPastItsUnplugTimeIsNotListed) {
  adapter.UnplugAt(clock.Now() + 200);
  EXPECT_EQ(bench.List(4).size(), 1u);
  // The clock lands exactly on the unplug time, so that moment itself already counts as unplugged.
  clock.Sleep(200);
  EXPECT_TRUE(bench.List(4).empty());
}

TEST_F(SimFaults, PluggingBackInClearsTheUnplugTimeAndTheWriteCountdown) {
  adapter.UnplugAt(clock.Now() + 100);
  adapter.Unplug();
  adapter.Replug();
  adapter.UnplugOnWrite(1);
  adapter.Unplug();
  adapter.Replug();
  // This passes the first unplug time. Had either setting survived the replugging, the exchange
  // below would fail, at the latest on its first write.
  clock.Sleep(500);
  port = bench.Open(1, 2400);
  ASSERT_NE(port, nullptr);
  Restart();
  EXPECT_EQ(Exchange(Frame(0xF0, 0xFF), 5).reply.size(), 5u);
  EXPECT_EQ(adapter.UnplugTime(), std::nullopt);
}

TEST_F(SimFaults, PluggedBackTheAdapterOpensAnewAndTheDeviceRunsInItsOperatingMode) {
  Restart();
  adapter.Unplug();
  adapter.Replug();
  EXPECT_FALSE(adapter.IsOpen());
  // The old port is kept alive past the new opening, so that its close can be shown not to shut
  // the adapter under the new port.
  std::unique_ptr<OpenPort> old = std::move(port);
  EXPECT_FALSE(old->DriveCbus(0x44)) << "the port from before is dead";
  EXPECT_EQ(old->Unsent(), std::nullopt);
  EXPECT_EQ(device->Mode(), SimMode::Operating);
  port = bench.Open(1, 2400);
  ASSERT_NE(port, nullptr);
  old.reset();
  EXPECT_TRUE(adapter.IsOpen()) << "the old port's close leaves the new opening alone";
  // In operating mode the device does not even echo a frame. It answers again only after the
  // configuration restart below.
  EXPECT_TRUE(Exchange(Frame(0xF0, 0xFF), 5).echo.empty());
  Restart();
  EXPECT_EQ(Exchange(Frame(0xF0, 0xFF), 5).reply.size(), 5u);
}

}  // namespace
}  // namespace tq58::simtest

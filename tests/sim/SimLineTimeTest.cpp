// Line time of the simulated adapter: every character takes 1/240 s on the one wire, reads
// wait for their bytes or their time-out, writes return once their bytes have gone out.

#include <optional>
#include <string>

#include "sim/SimFixture.h"

namespace tq58::simtest {
namespace {

// When the read of the last reply byte returns, counted from the write.
struct TimingCase {
  std::string name;
  Bytes frame;
  int replyLength;
  LineTime ticks;
};

std::vector<TimingCase> TimingTable() {
  const LineTime byte = LineTicksPerByte;
  return {
      // Frame, echo and reply follow one another on the wire; the reply is ready before the
      // echo is through.
      {"Connect", Frame(0xF0, 0xFF), 5, (3 + 3 + 5) * byte},
      {"ReadOut", Frame(0xDD, 0xFF), 56, (3 + 3 + 56) * byte},
      {"CellRead", Frame(0x05, 0xFE), 2, (3 + 3 + 2) * byte},
      // A calibration takes longer than its echo: its acknowledgement waits for it.
      {"Calibration", Frame(0xC1, 0xFF), 1, 3 * byte + SimCalibrationDelay + byte},
  };
}

class SimExchangeTime : public SimFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SimExchangeTime, IsTheLineTimeOfItsCharacters) {
  Restart();
  const Millis start = clock.Now();
  const Reply r = Exchange(GetParam().frame, GetParam().replyLength);
  ASSERT_EQ(r.reply.size(), static_cast<std::size_t>(GetParam().replyLength));
  EXPECT_EQ(clock.Now() - start, LineToMsCeil(GetParam().ticks));
}

INSTANTIATE_TEST_SUITE_P(Exchanges, SimExchangeTime, ::testing::ValuesIn(TimingTable()), ByName{});

class SimLineTime : public SimFixture {};

TEST_F(SimLineTime, AWriteReturnsOnceItsBytesHaveGoneOut) {
  Restart();
  const Bytes block(67, 0x11);
  const Millis start = clock.Now();
  EXPECT_EQ(port->Write(block.data(), 67), 0);
  EXPECT_EQ(clock.Now() - start, LineToMsCeil(67 * LineTicksPerByte));
  EXPECT_EQ(port->Unsent(), 0u);
  std::optional<SimQueues> queues = adapter.Queues();
  ASSERT_TRUE(queues);
  EXPECT_EQ(queues->unsent, 0u);
  EXPECT_EQ(queues->received, 0u) << "the echo follows the block on the wire";
  clock.Sleep(1000);
  queues = adapter.Queues();
  ASSERT_TRUE(queues);
  EXPECT_EQ(queues->received, 67u);
}

TEST_F(SimLineTime, AReadRunsIntoItsTimeOutWithWhatHasArrived) {
  struct Case {
    std::uint32_t timeoutMs;
    int asked;
  };
  for (const Case c : {Case{1500, 5}, Case{300, 5}, Case{1500, 1}}) {
    Restart();
    ASSERT_TRUE(adapter.SetReadTimeout(c.timeoutMs));
    device->Faults().CutReplies(1, 3);
    port->Write(Frame(0xF0, 0xFF).data(), 3);
    Read(3);
    const Millis start = clock.Now();
    const Bytes got = Read(c.asked);
    EXPECT_EQ(got.size(), static_cast<std::size_t>(std::min(c.asked, 3)));
    const Millis waited = clock.Now() - start;
    if (c.asked > 3) {
      EXPECT_EQ(waited, static_cast<Millis>(c.timeoutMs));
    } else {
      EXPECT_LT(waited, 10);
    }
    port->Purge();
  }
}

TEST_F(SimLineTime, PurgeDropsWhatHasArrivedAndWhatIsStillOnItsWay) {
  Restart();
  port->Write(Frame(0xDD, 0xFF).data(), 3);
  ASSERT_EQ(Read(3 + 10).size(), 13u);
  port->Purge();
  const Millis start = clock.Now();
  EXPECT_TRUE(Read(1).empty());
  EXPECT_EQ(clock.Now() - start, 1500);
  // The device is not disturbed by it.
  EXPECT_EQ(Exchange(Frame(0xF0, 0xFF), 5).reply.size(), 5u);
}

TEST_F(SimLineTime, TheDeviceUnderstandsOnly2400Baud8N1) {
  Restart();
  struct Case {
    std::uint32_t baud;
    int dataBits, stopBits;
    bool parity;
    bool understood;
  };
  for (const Case c : {Case{9600, 8, 1, false, false}, Case{2400, 7, 1, false, false},
                       Case{2400, 8, 2, false, false}, Case{2400, 8, 1, true, false},
                       Case{2400, 8, 1, false, true}}) {
    SimLineSetup setup;
    setup.baud = c.baud;
    setup.dataBits = c.dataBits;
    setup.stopBits = c.stopBits;
    setup.parity = c.parity;
    ASSERT_TRUE(adapter.SetLine(setup));
    EXPECT_EQ(Exchange(Frame(0xF0, 0xFF), 5).reply.size(), c.understood ? 5u : 0u)
        << c.baud << " baud, " << c.dataBits << " bits";
  }
  // Opened at another rate, the adapter drives the line the device does not understand.
  for (const int baud : {9600, 2400}) {
    port.reset();
    port = bench.Open(adapter.Config().portId, baud);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(Exchange(Frame(0xF0, 0xFF), 5).reply.size(), baud == 2400 ? 5u : 0u) << baud;
  }
}

TEST_F(SimLineTime, EveryCharacterIsRecordedWithItsArrivalOnTheWire) {
  Restart();
  const LineTime start = MsToLine(clock.Now());
  Exchange(Frame(0xF0, 0xFF), 5);
  std::vector<SimWireByte> seen(adapter.Wire().end() - 11, adapter.Wire().end());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].at, start + static_cast<LineTime>(i + 1) * LineTicksPerByte) << i;
    EXPECT_EQ(seen[i].direction, i < 3 ? SimDirection::ToDevice : SimDirection::ToHost) << i;
  }
  const auto toDevice = adapter.BytesToDevice();
  ASSERT_GE(toDevice.size(), 3u);
  EXPECT_EQ(toDevice.back().value, 0xEF);
  EXPECT_EQ(device->Frames().back().at, toDevice.back().at);
}

}  // namespace
}  // namespace tq58::simtest

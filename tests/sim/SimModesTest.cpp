// Restarting the simulated device over the CBUS lines into either of its modes.

#include <string>

#include "sim/SimFixture.h"

namespace tq58::simtest {
namespace {

// A line sequence, run from a device that is already powered on, and the mode it must end in.
struct RestartCase {
  std::string name;
  std::vector<LineStep> steps;
  SimMode mode;
};

// The level of CBUS3 at the rising edge of CBUS2 selects the mode. In a change byte the high four
// bits pick the lines and the low four give their levels: 0x88 raises CBUS3, 0x40 pulls CBUS2 low
// and 0x44 raises it. So 0x88 before 0x44 starts the configuration mode, and 0x88 after it comes
// too late.
std::vector<RestartCase> RestartTable() {
  return {
      {"Configuration", ConfigurationRestart, SimMode::Configuration},
      {"Operating", OperatingRestart, SimMode::Operating},
      {"StartModeRaisedOnlyAfterTheEdge",
       {{0x80}, {0x40}, {0, 500}, {0x44}, {0x88}},
       SimMode::Operating},
      {"HeldInReset", {{0x80}, {0x40}, {0, 500}}, SimMode::Reset},
      {"StartModeHighWithoutAnEdge", {{0x88}, {0, 500}}, SimMode::Operating},
      {"NoLineTouched", {}, SimMode::Operating},
  };
}

class SimRestart : public SimFixture, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(SimRestart, StartsInTheModeTheLinesSelectAndOnlyTheConfigurationModeAnswers) {
  Restart(GetParam().steps);
  EXPECT_EQ(device->Mode(), GetParam().mode);
  const Reply r = Exchange(Frame(0xF0, 0xFF), 5);
  const bool answers = GetParam().mode == SimMode::Configuration;
  // The echo comes from the device and not from the adapter, so in the other modes even that is
  // missing.
  EXPECT_EQ(r.echo.size(), answers ? 3u : 0u);
  EXPECT_EQ(r.reply.size(), answers ? 5u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SimRestart, ::testing::ValuesIn(RestartTable()), ByName{});

class SimLines : public SimFixture {};

TEST_F(SimLines, TheConnectSequenceIsRecordedWithItsTimesAndReadsBack) {
  const LineTime start = MsToLine(clock.Now());
  RunLines(ConfigurationRestart);
  // Levels after each change, CBUS3 as bit 3 and CBUS2 as bit 2. From 0x0F, 0x80 clears bit 3 to
  // give 07 and 0x40 clears bit 2 to give 03; after 500 ms 0x88 gives 0B and 0x44 gives 0F; 250 ms
  // later 0x80 gives 07 again.
  const std::vector<std::pair<Millis, std::uint8_t>> expected = {
      {0, 0x07}, {0, 0x03}, {500, 0x0B}, {500, 0x0F}, {750, 0x07}};
  ASSERT_EQ(adapter.LineChanges().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(adapter.LineChanges()[i].at, start + MsToLine(expected[i].first)) << i;
    EXPECT_EQ(adapter.LineChanges()[i].levels, expected[i].second) << i;
  }
  EXPECT_EQ(adapter.CbusLevels(), 0x07);

  // Power-on, reset while CBUS2 is low, the restart at its rising edge.
  const auto& modes = device->ModeChanges();
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[1].mode, SimMode::Reset);
  EXPECT_EQ(modes[1].at, start);
  EXPECT_EQ(modes[2].mode, SimMode::Configuration);
  // The last step lowers CBUS3 at 750 ms without a further mode change, since CBUS2 has no edge
  // there.
  EXPECT_EQ(modes[2].at, start + MsToLine(500));
}

TEST_F(SimLines, LinesThatAreNotOutputsReadHigh) {
  EXPECT_EQ(adapter.CbusLevels(), 0x0F) << "no line is an output yet";
  ASSERT_TRUE(adapter.SetBitMode(0x40, SimCbusBitBang));  // only CBUS2 driven, low
  EXPECT_EQ(adapter.CbusLevels(), 0x0B);
  EXPECT_EQ(device->Mode(), SimMode::Reset);
  // Leaving the bit mode lets CBUS2 rise with CBUS3 pulled high: a configuration-mode start.
  ASSERT_TRUE(adapter.SetBitMode(0x00, 0x00));
  EXPECT_EQ(device->Mode(), SimMode::Configuration);
  // Had this been accepted, all four lines would be outputs driven low, and the levels below would
  // read 0.
  EXPECT_FALSE(adapter.SetBitMode(0xF0, 0x01));
  EXPECT_EQ(adapter.CbusLevels(), 0x0F) << "a refused bit mode changes no line";
}

TEST_F(SimLines, ADisconnectAfterAConnectLeavesTheDeviceSilent) {
  Restart(ConfigurationRestart);
  ASSERT_EQ(Exchange(Frame(0xF0, 0xFF), 5).reply.size(), 5u);
  Restart(OperatingRestart);
  EXPECT_EQ(device->Mode(), SimMode::Operating);
  EXPECT_TRUE(Exchange(Frame(0xF0, 0xFF), 5).echo.empty());
}

TEST_F(SimLines, TheDeviceHearsNothingWhileItBoots) {
  // The configuration restart cut off right after its edge. It goes through RunLines because
  // Restart would add 50 ms, more than the device needs to boot.
  const std::vector<LineStep> edge = {{0x80}, {0x40}, {0, 500}, {0x88}, {0x44}};
  for (const Millis pause : {Millis{0}, Millis{20}}) {
    RunLines(edge);
    clock.Sleep(pause);
    const Reply r = Exchange(Frame(0xF0, 0xFF), 5);
    // With no pause the three characters are on the wire for only 12.5 ms and are lost, echo
    // included; 20 ms later the same frame is answered in full.
    EXPECT_EQ(r.echo.size(), pause == 0 ? 0u : 3u) << "pause " << pause;
    EXPECT_EQ(r.reply.size(), pause == 0 ? 0u : 5u) << "pause " << pause;
  }
}

}  // namespace
}  // namespace tq58::simtest

// The simulated device's measurement and what it makes of it, seen through read-outs.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "adapters/sim/SimCells.h"
#include "sim/SimFixture.h"
#include "adapters/sim/SimSwitching.h"

namespace tq58::simtest {
namespace {

// Drives the simulated device through its setup cells and signal level, then checks the
// measurement, reference, switching bits, gap counters and DAC value found in the 56-byte
// read-out. Most tests set cells, restart, wait on the virtual clock until the reference is
// learned, change the signal and read again. The offsets here index that read-out: the two-byte
// gap counters start at 38, and six of them end just before the state byte at 50. The noise test
// works without the fixture and steps a device of its own directly.
constexpr int Adc = 32, AdcRefStart = 34, Dac = 36, Gaps = 38, StateBits = 50;

class SimMeasurement : public SimFixture {
 protected:
  // Sets a cell over the wire, lets the averaging settle and reads everything.
  Bytes SetAndRead(int address, std::uint8_t value, Millis settle = 300) {
    WriteCell(address, value);
    clock.Sleep(settle);
    return ReadOut();
  }
  Bytes ReadAfter(Millis wait) {
    clock.Sleep(wait);
    return ReadOut();
  }
};

TEST_F(SimMeasurement, RisesWithThePulseWidthOverAWideRange) {
  Restart();
  int previous = -1;
  std::vector<int> adc;
  for (int step = 0; step <= SimMaxPulseStep; ++step) {
    const Bytes r = SetAndRead(simcell::On, static_cast<std::uint8_t>(step));
    // The assertion ends the test on a short or empty reply, before the indexing below could run
    // past its end.
    ASSERT_EQ(r.size(), 56u);
    EXPECT_EQ(r[simcell::On], step);
    adc.push_back(Word(r, Adc));
    EXPECT_GT(adc.back(), previous) << "step " << step;
    previous = adc.back();
  }
  // Targets of a few hundred counts lie well inside what the pulse width can reach.
  EXPECT_LT(adc.front(), 200);
  EXPECT_GT(adc.back(), 700);
}

TEST_F(SimMeasurement, TheAveragingSettingSmoothsAStep) {
  struct Case {
    std::uint8_t zyklen;
    Millis wait;
    bool settled;
  };
  // At setting 6 a step is still unsettled after 300 ms but settled after 1100 ms, while setting 0
  // needs no more than 40 ms.
  for (const Case c : {Case{0, 40, true}, Case{6, 40, false}, Case{6, 300, false},
                       Case{6, 1100, true}, Case{3, 200, true}}) {
    Restart();
    WriteCell(simcell::Zyklen, c.zyklen);
    // The 1200 ms let even setting 6 settle at the low level, so the second read-out measures the
    // step alone.
    const int before = Word(SetAndRead(simcell::On, 5, 1200), Adc);
    const int after = Word(SetAndRead(simcell::On, 30, c.wait), Adc);
    const int target = SimRawLevel(30, 100);
    EXPECT_GT(after, before);
    // Compares two truths, so a case marked unsettled fails if the value is already within 3
    // counts of the target.
    EXPECT_EQ(std::abs(after - target) <= 3, c.settled)
        << "averaging " << int{c.zyklen} << " after " << c.wait << " ms: " << after;
  }
}

TEST(SimNoise, IsSmallAndFollowsTheSeed) {
  auto series = [](std::uint32_t seed) {
    SimDeviceConfig config;
    config.noiseSeed = seed;
    SimDevice alone(config);
    // Without averaging the noise reaches the measurement unsmoothed, and the samples taken 16 ms
    // apart can differ.
    alone.SetCell(simcell::Zyklen, 0);
    alone.PowerOn(0);
    std::vector<int> values;
    for (int i = 1; i <= 50; ++i) {
      alone.AdvanceTo(MsToLine(16 * i));
      values.push_back(alone.Live().adc);
    }
    return values;
  };
  const auto a = series(1), b = series(1), c = series(2);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const int level = SimRawLevel(SimFactorySetup()[simcell::On], 100);
  for (const int v : a) EXPECT_LE(std::abs(v - level), SimDeviceConfig{}.noiseAmplitude);
  // The bound above would also hold for a constant series; this shows that the noise is really
  // there.
  EXPECT_NE(*std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()));
}

TEST_F(SimMeasurement, TheReferenceIsLearnedRefTimeAfterTheRestart) {
  device->SetCell(simcell::RefTime, 40);  // 2048 ms
  Restart();                              // the read-out below comes about 300 ms in
  Bytes r = ReadOut();
  EXPECT_EQ(Word(r, AdcRefStart), 0);
  // About 300 ms have already passed, so this wait ends near 2350 ms, beyond the 2048 ms of
  // RefTime.
  r = ReadAfter(2048);
  EXPECT_NEAR(Word(r, AdcRefStart), Word(r, Adc), 4);
  EXPECT_EQ(r[StateBits] & SimBitSensorError, 0);
}

TEST_F(SimMeasurement, ASensorBelowItsSwitchOnMinimumReportsAnErrorUntilItIsReached) {
  device->SetCell(simcell::On, 3);  // about 214 counts, below RefStartMin 400
  Restart();
  Bytes r = ReadAfter(600);
  EXPECT_NE(r[StateBits] & SimBitSensorError, 0);
  EXPECT_EQ(Word(r, AdcRefStart), 0);
  // Reached at last: the error clears, and the reference follows RefTime later.
  r = SetAndRead(simcell::On, 20, 100);
  EXPECT_EQ(r[StateBits] & SimBitSensorError, 0);
  // The reference is still 0 although the error has cleared: its delay runs from reaching the
  // minimum, not from the restart.
  EXPECT_EQ(Word(r, AdcRefStart), 0);
  r = ReadAfter(600);
  EXPECT_NEAR(Word(r, AdcRefStart), Word(r, Adc), 4);
}

// Windows are 40..60, 60..80 and 80..95 % of the reference; window 1 switches the output.
TEST_F(SimMeasurement, WindowBitsAndOutputFollowTheObject) {
  struct Case {
    int percent;
    std::uint8_t bits;
  };
  Restart();
  ReadAfter(600);  // reference learned with the sensor free
  // SimBitWindow counts from zero, so 50 % lies in window 1 and sets bit 0 plus the output, while
  // 70 % sets the bit of window 2 without the output.
  for (const Case c : {Case{100, 0}, Case{50, SimBitWindow(0) | SimBitOutput},
                       Case{70, SimBitWindow(1)}, Case{88, SimBitWindow(2)}, Case{20, 0}}) {
    device->SetSignalPercent(c.percent);
    const Bytes r = ReadAfter(300);
    EXPECT_EQ(r[StateBits], c.bits) << c.percent << " %";
  }
}

TEST_F(SimMeasurement, OutputTypeAndLogicShapeTheOutput) {
  struct Case {
    std::uint8_t outTyp;
    int percent;
    bool active;
  };
  // Bit 0x04 inverts the output, as 0x05 is active at 100 % and inactive at 50 %. Without bit 0x01
  // it stays inactive, even inverted.
  for (const Case c : {Case{0x01, 50, true}, Case{0x05, 50, false}, Case{0x05, 100, true},
                       Case{0x00, 50, false}, Case{0x04, 100, false}}) {
    device->SetCell(simcell::OutTyp, c.outTyp);
    // The signal must be back at 100 % before the restart, or the reference would be learned from
    // the level the previous case left behind.
    device->SetSignalPercent(100);
    Restart();
    ReadAfter(600);
    device->SetSignalPercent(c.percent);
    const Bytes r = ReadAfter(300);
    EXPECT_EQ((r[StateBits] & SimBitOutput) != 0, c.active)
        << "cell 0 = " << int{c.outTyp} << ", " << c.percent << " %";
  }
}

TEST_F(SimMeasurement, TheOutputStaysActiveForItsMinimumTime) {
  device->SetCell(simcell::MinTime, 200);  // 1 s
  Restart();
  ReadAfter(600);
  device->SetSignalPercent(50);
  ReadAfter(100);
  device->SetSignalPercent(100);
  // The object left after about 100 ms, and some 300 ms after it came the 1 s minimum still holds
  // the output; the next read-out lies beyond it.
  EXPECT_NE(ReadAfter(200)[StateBits] & SimBitOutput, 0);
  EXPECT_EQ(ReadAfter(1000)[StateBits] & SimBitOutput, 0);
}

TEST_F(SimMeasurement, LeavingAReachedWindowCountsAGapOnItsSide) {
  device->SetCell(simcell::Zyklen, 0);  // jumps straight, without sweeping other windows
  Restart();
  ReadAfter(600);
  const struct {
    int percent;
    int gapIndex;  // W1Min, W1Max, ... counter that rises when leaving towards this
  } moves[] = {{50, -1}, {100, 1}, {50, -1}, {20, 0}, {70, -1}, {50, 2}};
  std::array<int, 6> expected{};
  for (const auto& m : moves) {
    device->SetSignalPercent(m.percent);
    const Bytes r = ReadAfter(300);
    if (m.gapIndex >= 0) ++expected[static_cast<std::size_t>(m.gapIndex)];
    for (int g = 0; g < 6; ++g) {
      // All six counters are compared after each move, so a count on the wrong side or in another
      // window is caught too.
      EXPECT_EQ(Word(r, Gaps + 2 * g), expected[static_cast<std::size_t>(g)])
          << "counter " << g << " after moving to " << m.percent << " %";
    }
  }
}

TEST_F(SimMeasurement, AWindowCountsOnlyAfterTheMeasurementStayedInItForWTmin) {
  device->SetCell(simcell::Zyklen, 0);
  device->SetCell(simcell::WTmin, 100);  // 500 ms
  Restart();
  ReadAfter(600);
  device->SetSignalPercent(50);
  EXPECT_EQ(ReadAfter(200)[StateBits], 0) << "a short visit";
  device->SetSignalPercent(100);
  // Gaps + 2 is the upper counter of window 1. The 200 ms visit was shorter than the 500 ms of
  // WTmin, so it stays 0; after the 700 ms visit below it becomes 1.
  EXPECT_EQ(Word(ReadAfter(100), Gaps + 2), 0) << "leaving it is no gap";
  device->SetSignalPercent(50);
  EXPECT_EQ(ReadAfter(700)[StateBits], SimBitWindow(0) | SimBitOutput);
  device->SetSignalPercent(100);
  EXPECT_EQ(Word(ReadAfter(100), Gaps + 2), 1);
}

TEST_F(SimMeasurement, TheDacFollowsBetweenItsMinimumAndMaximum) {
  // The limits take two cells each, high byte first: 0x01, 0x00 is 256 and 0x03, 0x00 is 768.
  device->SetCell(simcell::DAC_Min, 0x01);  // 256 .. 768
  device->SetCell(simcell::DAC_Min + 1, 0x00);
  device->SetCell(simcell::DAC_Max, 0x03);
  device->SetCell(simcell::DAC_Max + 1, 0x00);
  Restart();
  int previous = -1;
  for (int step = 0; step <= SimMaxPulseStep; step += 5) {
    const Bytes r = SetAndRead(simcell::On, static_cast<std::uint8_t>(step));
    const int adc = Word(r, Adc), dac = Word(r, Dac);
    if (adc <= 256) {
      EXPECT_EQ(dac, 0) << adc;
    }
    if (adc >= 768) {
      EXPECT_EQ(dac, 1023) << adc;
    }
    EXPECT_GE(dac, previous);
    previous = dac;
  }
  // Proves that the sweep reached full scale, since the check for 768 and above is skipped when no
  // measurement gets that high.
  EXPECT_EQ(previous, 1023);
}

}  // namespace
}  // namespace tq58::simtest

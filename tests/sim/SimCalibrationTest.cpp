// The simulated device's calibration functions, run over the wire as the program runs them.

#include <cstdlib>

#include "adapters/sim/SimCalibration.h"
#include "adapters/sim/SimCells.h"
#include "sim/SimFixture.h"
#include "adapters/sim/SimSwitching.h"

namespace tq58::simtest {
namespace {

// Checks the calibration functions in two ways: by sending their frames to a simulated device and
// comparing whole read-outs, and by calling SimCalibrationWrites directly with edge values. The
// fixture restarts the device and lets it learn its reference. The device tests then set a signal
// or a cell, let the clock run and calibrate, in that order, because a calibration works from the
// measurement that stands when its frame arrives.
constexpr int Adc = 32, AdcRefStart = 34, Dac = 36, StateBits = 50;

SimAdapterConfig Noiseless() {
  SimAdapterConfig config;
  // Without noise the measurement read before a calibration is the same one the function sees, so
  // the tests can compare exactly.
  config.device.noiseAmplitude = 0;
  return config;
}

class SimCalibrationRun : public SimFixture {
 protected:
  SimCalibrationRun() : SimFixture(Noiseless()) {}
  void SetUp() override {
    device->SetCell(simcell::Zyklen, 0);
    device->SetCell(simcell::RefKorrTime, 0);  // the reference changes only when told
    Restart();
    clock.Sleep(600);  // the reference is learned with the sensor free
  }
  // Runs a calibration function and reads everything afterwards.
  Bytes Calibrate(std::uint8_t function) {
    EXPECT_EQ(Exchange(Frame(function, 0xFF), 1).reply, Bytes{function});
    clock.Sleep(100);
    return ReadOut();
  }
  Bytes At(int percent) {
    device->SetSignalPercent(percent);
    clock.Sleep(200);
    return ReadOut();
  }
};

TEST_F(SimCalibrationRun, AWindowIsPutAroundThePresentMeasurementWithItsHysteresis) {
  struct Case {
    int window;
    int percent;
    std::uint8_t hysteresis;
  };
  // An odd hysteresis puts the extra percent above: 21 gives p - 10 and p + 11. The last case
  // meets the upper limit, where 99 + 10 is cut to 100.
  for (const Case c : {Case{0, 30, 10}, Case{1, 55, 21}, Case{2, 75, 4}, Case{0, 99, 20}}) {
    device->SetCell(simcell::WHyst(c.window), c.hysteresis);
    const Bytes before = At(c.percent);
    // The expected limits start from the measured percentage, because whole counts need not give
    // back exactly the percentage asked for.
    const int p = SimPercentOfReference(Word(before, Adc), Word(before, AdcRefStart));
    const Bytes r = Calibrate(static_cast<std::uint8_t>(0xC1 + c.window));
    const int low = r[static_cast<std::size_t>(simcell::WMin(c.window))];
    const int high = r[static_cast<std::size_t>(simcell::WMax(c.window))];
    EXPECT_EQ(high, std::min(100, p + c.hysteresis - c.hysteresis / 2)) << "window " << c.window;
    EXPECT_EQ(low, p - c.hysteresis / 2) << "window " << c.window;
    EXPECT_NE(r[StateBits] & SimBitWindow(c.window), 0) << "the measurement lies inside it";
  }
}

TEST_F(SimCalibrationRun, TheDacRangeIsTakenFromThePresentMeasurement) {
  const Bytes low = At(40);
  const Bytes afterMin = Calibrate(SimFnDacMin);
  EXPECT_EQ(Word(afterMin, simcell::DAC_Min), Word(low, Adc));
  EXPECT_EQ(Word(afterMin, Dac), 0);

  const Bytes high = At(90);
  const Bytes afterMax = Calibrate(SimFnDacMax);
  EXPECT_EQ(Word(afterMax, simcell::DAC_Max), Word(high, Adc));
  EXPECT_EQ(Word(afterMax, Dac), 1023);
  EXPECT_NEAR(Word(At(65), Dac), 512, 60) << "half way between the two";
}

TEST_F(SimCalibrationRun, TheReferenceTakesThePresentMeasurementAndTheWindowsKeepTheirPlace) {
  const Bytes before = ReadOut();
  const int oldReference = Word(before, AdcRefStart);
  ASSERT_GT(oldReference, 0);
  WriteCell(simcell::On, 30);  // a stronger transmitter: about 700 counts
  clock.Sleep(200);
  const Bytes after = Calibrate(SimFnReference);
  const int newReference = Word(after, AdcRefStart);
  EXPECT_EQ(newReference, Word(after, Adc));
  EXPECT_GT(newReference, oldReference);
  for (int address = simcell::WMin(0); address <= simcell::WMax(2); ++address) {
    const auto a = static_cast<std::size_t>(address);
    const int wasCounts = before[a] * oldReference / 100;
    const int nowCounts = after[a] * newReference / 100;
    // Limits are whole percentages, so each may move by up to one percent of the new reference,
    // and one more count covers the divisions that round down. At 700 counts that allows 8.
    EXPECT_LE(std::abs(nowCounts - wasCounts), newReference / 100 + 1) << "cell " << address;
  }
}

TEST(SimCalibrationWrites, ClampToTheirRanges) {
  SimCells cells(0x1234, 0);
  cells.Set(simcell::WHyst(0), 80);
  const auto window = SimCalibrationWrites(0xC1, cells, 100, 1000);  // 10 %, 80 wide
  ASSERT_EQ(window.size(), 2u);
  // Half of 80 is 40, so 10 - 40 falls below zero and becomes 0, while 10 + 40 gives 50.
  EXPECT_EQ(window[0].value, 0);
  EXPECT_EQ(window[1].value, 50);
  // A reference that halves pushes the windows' percentages up, but not past 100.
  const auto rescaled = SimCalibrationWrites(SimFnReference, cells, 500, 1000);
  ASSERT_EQ(rescaled.size(), 6u);
  for (const auto& w : rescaled) EXPECT_EQ(w.value, std::min(100, 2 * cells.Get(w.address)));
  // An old reference of 0 gives no ratio to scale by, so nothing is written; function 0xC7 yields
  // no writes either.
  EXPECT_TRUE(SimCalibrationWrites(SimFnReference, cells, 500, 0).empty());
  EXPECT_TRUE(SimCalibrationWrites(0xC7, cells, 500, 1000).empty());
}

}  // namespace
}  // namespace tq58::simtest

// The live chart's core: the window bands from setup and reference, the samples, the bounded
// history, the CSV lines and their file, and the chart fed from the simulated device's
// continuous read-out on the virtual clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "chart/Bands.h"
#include "chart/Csv.h"
#include "chart/History.h"
#include "state/LiveFeed.h"
#include "chart/Sample.h"
#include "state/Operations.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimSwitching.h"
#include "support/AppFixture.h"
#include "support/ScriptedHost.h"
#include "state/MainWindow.h"

namespace tq58 {

// Failures show the bands as ranges.
void PrintTo(const WindowBand& band, std::ostream* os) {
  *os << "[" << band.low << ".." << band.high << "]";
}

namespace test {
namespace {

using SetupCells = std::array<std::uint8_t, 32>;

// The six percentages land in cells 3 to 8, minimum before maximum for each window, and the other
// cells stay 0.
SetupCells WithWindows(std::array<std::uint8_t, 6> percents) {
  SetupCells setup{};
  for (std::size_t i = 0; i < percents.size(); ++i) setup[3 + i] = percents[i];
  return setup;
}

struct BandCase {
  const char* what;
  std::array<std::uint8_t, 6> percents;  // W1Min, W1Max, W2Min, W2Max, W3Min, W3Max
  int reference;
  WindowBands bands;
};

// The band expected where nothing can be judged: the minimum lies above the maximum, or there is
// no reference to take a percentage of.
constexpr WindowBand Empty{};

// A bound is reference * percent / 100 with the fraction dropped: 519 * 40 / 100 = 207.6 gives
// 207. Equal minimum and maximum make a band of one count, {200, 200}, not an empty one. With
// reference 65535 the product 65535 * 95 = 6225825 needs more than 16 bits before the division.
const BandCase BandCases[] = {
    {"factory windows, bounds cut to whole counts",
     {40, 60, 60, 80, 80, 95},
     519,
     {{{207, 311}, {311, 415}, {415, 493}}}},
    {"no reference learned: nothing judged", {40, 60, 60, 80, 80, 95}, 0, {{Empty, Empty, Empty}}},
    {"minimum above maximum: an empty window",
     {70, 50, 0, 100, 50, 50},
     400,
     {{Empty, {0, 400}, {200, 200}}}},
    {"full scale", {0, 100, 0, 0, 100, 100}, 1023, {{{0, 1023}, {0, 0}, {1023, 1023}}}},
    {"a percentage above 100 from the device is taken as it is",
     {90, 150, 0, 255, 0, 0},
     400,
     {{{360, 600}, {0, 1020}, {0, 0}}}},
    {"a reference above the ADC's range",
     {40, 60, 60, 80, 80, 95},
     65535,
     {{{26214, 39321}, {39321, 52428}, {52428, 62258}}}},
};

TEST(ChartBandsTest, FromTheSetupsPercentagesAndTheReference) {
  for (const BandCase& c : BandCases) {
    EXPECT_EQ(BandsOf(WithWindows(c.percents), c.reference), c.bands) << c.what;
  }
}

// The simulated device judges its measurement against its own windows; the chart's bands must
// be where it does, for any setup and reference.
TEST(ChartBandsTest, LieWhereTheSimulatedDeviceJudges) {
  SimCells cells(0x1234, 0);
  for (int i = 0; i < 32; ++i) cells.Set(i, 0);
  const std::uint8_t lows[] = {0, 13, 40, 99, 100};
  const std::uint8_t highs[] = {0, 7, 60, 100};
  // Small references expose rounding: 99 percent of 1 is 0.99, which is cut to 0.
  for (int reference : {1, 99, 400, 519, 777, 1023}) {
    for (std::uint8_t low : lows) {
      for (std::uint8_t high : highs) {
        // Window 1 runs from low to high, window 2 has the pair swapped, window 3 is a single
        // point. With 40 and 60 window 2 is the reversed one, with 100 and 60 window 1 is.
        const SetupCells setup = WithWindows({low, high, high, low, low, low});
        for (int i = 0; i < 32; ++i) cells.Set(i, setup[static_cast<std::size_t>(i)]);
        const WindowBands bands = BandsOf(setup, reference);
        for (int k = 0; k < 3; ++k) {
          const SimWindowBounds judged = SimWindowAt(cells, k, reference);
          const WindowBand& band = bands[static_cast<std::size_t>(k)];
          // Both bounds are compared for reversed windows too, so the chart and the simulated
          // device must agree on the numbers an empty window gets.
          EXPECT_EQ(band.low, judged.low) << reference << " " << int{low} << " " << int{high};
          EXPECT_EQ(band.high, judged.high) << reference << " " << int{low} << " " << int{high};
        }
      }
    }
  }
}

TEST(ChartSampleTest, TakesTheLiveValuesAndTheRepliesOwnWindows) {
  ReplyBuilder reply;
  // Window 3 gets minimum 90 above maximum 80, so its band must come out empty.
  reply.Cell(3, 40).Cell(4, 60).Cell(5, 60).Cell(6, 80).Cell(7, 90).Cell(8, 80);
  // The bands follow from the reply's own reference of 500: 40 and 60 percent give 200 and 300.
  // State 0x29 is 0x21, output on in window 1, plus 0x08 for the sensor error.
  reply.Word(32, 300).Word(34, 500).Word(36, 511).State(0x29);
  const Bytes bytes = reply.Good();

  const ChartSample s = SampleOf(1234, bytes.data());

  EXPECT_EQ(s.t, 1234);
  EXPECT_EQ(s.adc, 300);
  EXPECT_EQ(s.adcRefStart, 500);
  EXPECT_EQ(s.dac, 511);
  EXPECT_TRUE(s.output());
  EXPECT_TRUE(s.sensorError());
  EXPECT_EQ(s.window(), 1);
  // 1023 counts are 10 V, so 511 * 10 / 1023 = 4.995.
  EXPECT_NEAR(s.dacVolts(), 4.995, 0.001);
  EXPECT_EQ(s.bands, (WindowBands{{{200, 300}, {300, 400}, Empty}}));
}

// The reference is set to the same value as the measurement; the fields not set here keep their
// defaults, and a test that needs others sets them afterwards.
ChartSample At(Millis t, int adc = 500) {
  ChartSample s;
  s.t = t;
  s.adc = adc;
  s.adcRefStart = adc;
  return s;
}

std::vector<Millis> Times(const ChartHistory& h) {
  std::vector<Millis> times;
  for (const ChartSample& s : h.samples()) times.push_back(s.t);
  return times;
}

TEST(ChartHistoryTest, KeepsOnlyTheSpanBeforeTheNewestSample) {
  ChartHistory h(30'000);
  EXPECT_EQ(h.Add(At(0)), 0u);
  EXPECT_EQ(h.Add(At(20'000)), 0u);
  EXPECT_EQ(h.Add(At(30'000)), 0u);  // exactly the span old: kept
  // Add returns how many samples it dropped. The oldest time allowed is now 20'001, so 0 and
  // 20'000 go and 30'000 stays.
  EXPECT_EQ(h.Add(At(50'001)), 2u);
  EXPECT_EQ(Times(h), (std::vector<Millis>{30'000, 50'001}));

  h.SetSpan(10'000);  // below the shortest span: 30 s
  EXPECT_EQ(h.span(), ShortestChartSpan);
  // At the enforced 30 s the sample at 30'000 is just young enough to stay; the 10 s asked for
  // would have dropped it.
  h.Add(At(60'000));
  h.SetSpan(24 * 3'600'000);
  EXPECT_EQ(h.span(), LongestChartSpan);
  EXPECT_EQ(Times(h), (std::vector<Millis>{30'000, 50'001, 60'000}));
}

TEST(ChartHistoryTest, AShorterSpanDropsAtOnce) {
  ChartHistory h(LongestChartSpan);
  for (Millis t = 0; t <= 120'000; t += 10'000) h.Add(At(t));
  // The newest time, 120'000, sets the limit at 60'000, and the cut needs no further Add: thirteen
  // samples become seven.
  h.SetSpan(60'000);
  EXPECT_EQ(h.samples().front().t, 60'000);
  EXPECT_EQ(h.samples().size(), 7u);
}

TEST(ChartHistoryTest, AnHourOfReadOutsHoldsNoMoreThanTheSpan) {
  ChartHistory h(ShortestChartSpan);
  // The 4800th and last sample is at 3'599'250. Exactly 30 s earlier, 3'569'250 is also a sample
  // time, so 40 steps leave 41 samples.
  for (Millis t = 0; t < 3'600'000; t += 750) h.Add(At(t));
  EXPECT_EQ(h.samples().size(), 41u);  // 30 s / 750 ms, both ends included
  EXPECT_EQ(h.samples().back().t, 3'599'250);
}

TEST(ChartHistoryTest, NearestSampleUnderThePointer) {
  ChartHistory h;
  // An empty history answers with null, so a caller has to check before using the sample.
  EXPECT_EQ(h.Nearest(5), nullptr);
  for (Millis t : {1000, 2000, 4000}) h.Add(At(t, static_cast<int>(t)));
  // At 1500, halfway, the earlier sample wins. 3100 is 1100 from 2000 but only 900 from 4000.
  // Outside the recorded times the first or last sample is returned.
  const std::pair<Millis, Millis> cases[] = {{0, 1000},    {1000, 1000}, {1499, 1000}, {1500, 1000},
                                             {1501, 2000}, {3100, 4000}, {9000, 4000}};
  for (const auto& [pointer, expected] : cases) {
    ASSERT_NE(h.Nearest(pointer), nullptr);
    EXPECT_EQ(h.Nearest(pointer)->t, expected) << pointer;
  }
}

TEST(ChartHistoryTest, AutoscaleRangesLeaveEmptyBandsOut) {
  ChartHistory h;
  EXPECT_EQ(h.AdcRange(), (ValueRange{0, 0}));
  ChartSample a = At(0, 500);
  a.adcRefStart = 520;
  a.dac = 0;
  a.bands = {{{208, 312}, Empty, {416, 494}}};
  ChartSample b = At(1000, 610);
  b.adcRefStart = 0;
  b.dac = 1023;
  b.bands = {{Empty, Empty, Empty}};
  h.Add(a);
  h.Add(b);
  // The top is b's measurement, 610, above a's reference of 520 and its highest bound of 494.
  EXPECT_EQ(h.AdcRange(), (ValueRange{0, 610}));  // a reference not learned reads 0
  // The DAC range is in volts, not counts: 0 and 1023 give 0 and 10.
  EXPECT_EQ(h.DacRange(), (ValueRange{0, 10}));
}

// --- CSV

const CsvOrigin Origin{10'000, std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} +
                                   std::chrono::hours{11} + std::chrono::minutes{38}};

ChartSample Recorded(Millis t) {
  ChartSample s;
  s.t = t;
  s.adc = 521;
  s.adcRefStart = 519;
  s.dac = 615;
  // The measurement of 521 lies above the bands, yet the expected line names window 1: the window
  // is read from the state bits, not worked out from the bands.
  s.stateBits = 0x21;
  s.bands = {{{207, 311}, Empty, {415, 493}}};
  return s;
}

TEST(ChartCsvTest, HeaderAndLines) {
  EXPECT_EQ(CsvHeader(),
            "time,t_s,ADC,ADC_RefStart,DAC,DAC_V,Q,SensorError,Window,"
            "W1Low,W1High,W2Low,W2High,W3Low,W3High");
  // The origin pairs clock time 10'000 with 11:38 UTC, so this sample is at second 0.000. The
  // empty window 2 leaves two blank fields, which keeps window 3 in its own columns.
  EXPECT_EQ(CsvLine(Recorded(10'000), Origin),
            "2026-12-15T11:38:00.000Z,0.000,521,519,615,6.01,1,0,1,207,311,,,415,493");
  // One hour and 12.345 s after the origin: both time columns must carry it, as 12:38:12.345 and
  // as 3612.345.
  ChartSample later = Recorded(10'000 + 3'600'000 + 12'345);
  later.stateBits = 0x08;
  later.dac = 1023;
  later.bands = {{Empty, Empty, Empty}};
  EXPECT_EQ(CsvLine(later, Origin),
            "2026-12-15T12:38:12.345Z,3612.345,521,519,1023,10.00,0,1,0,,,,,,");
}

// A decimal comma in the program's locale must not reach the file.
struct CommaDecimals : std::numpunct<char> {
  // With this facet 3612.345 would print as 3.612,345, and the comma would split the field in two.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Swaps the global locale for the life of the object. The destructor puts the previous one back
// even when an ASSERT leaves the test early, so later tests in the process don't inherit the
// comma.
class GlobalLocale {
 public:
  explicit GlobalLocale(const std::locale& l) : previous_(std::locale::global(l)) {}
  ~GlobalLocale() { std::locale::global(previous_); }

 private:
  std::locale previous_;
};

// getline strips only the newline, so a stray carriage return would stay in the line and fail the
// comparison. A file that can't be opened gives no lines.
std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Test name and process ID keep parallel runs apart. It must be called inside a running test, as
// there is no current test info elsewhere.
std::filesystem::path ScratchFile(const std::string& name) {
  const auto info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::temp_directory_path() /
         (std::string("tq58-") + info->name() + "-" + std::to_string(::getpid()) + "-" + name);
}

TEST(ChartCsvTest, RecorderWritesEveryLineAtOnceWithADecimalPoint) {
  // Installed before the recorder exists, since a stream takes the global locale when it is
  // constructed. The locale owns the facet and deletes it.
  const GlobalLocale comma(std::locale(std::locale::classic(), new CommaDecimals));
  const std::filesystem::path file = ScratchFile("rec.csv");
  CsvRecorder recorder;
  ASSERT_TRUE(recorder.Open(file, Origin));
  ASSERT_TRUE(recorder.Write(Recorded(10'500)));
  ASSERT_TRUE(recorder.Write(Recorded(11'250)));

  // Read while it is still open: nothing waits in a buffer.
  EXPECT_EQ(
      FileLines(file),
      (std::vector<std::string>{
          CsvHeader(), "2026-12-15T11:38:00.500Z,0.500,521,519,615,6.01,1,0,1,207,311,,,415,493",
          "2026-12-15T11:38:01.250Z,1.250,521,519,615,6.01,1,0,1,207,311,,,415,493"}));
  // Counts samples only; the header is the file's third line.
  EXPECT_EQ(recorder.lines(), 2);
  recorder.Close();
  EXPECT_FALSE(recorder.Write(Recorded(12'000)));
  std::filesystem::remove(file);
}

TEST(ChartCsvTest, AFileThatCannotBeWrittenIsRefused) {
  CsvRecorder recorder;
  // The path is an existing directory, which can't be opened as a file for writing.
  EXPECT_FALSE(recorder.Open(std::filesystem::temp_directory_path(), Origin));
  EXPECT_FALSE(recorder.isOpen());
  EXPECT_FALSE(recorder.Write(Recorded(0)));
}

// --- The chart fed by the continuous read-out of the simulated device, on virtual time.

class ChartFromSimulatedDeviceTest : public ::testing::Test {
 protected:
  ChartFromSimulatedDeviceTest() {
    WireMainForm(app);
    CreateMainForm(app);
    FormShow(app);
  }
  // The result is dereferenced unchecked, so the selected port must have a simulated device.
  SimDevice& Device() { return *bench->FindDevice(app.device.SelectedPortId()); }
  // One tick of Timer1, 500 ms after the last read-out ended, as the window's timer fires.
  void Tick() {
    // A failed ASSERT here leaves only Tick, not the calling test. The handler is called by hand
    // after the clock has moved on by the interval.
    ASSERT_TRUE(app.form.Timer1.enabled());
    clock.Sleep(app.form.Timer1.interval());
    app.form.Timer1.onTimer();
  }

  // The declaration order matters: the bench is built on the clock, and the app takes the bench,
  // host and clock, so it must be created after them and destroyed before them.
  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  ScriptedHost host;
  App app{*bench, host, clock};
  ChartHistory history{ShortestChartSpan};
};

TEST_F(ChartFromSimulatedDeviceTest, EachLiveReadOutIsASampleWithTheDevicesWindows) {
  MainForm& f = app.form;
  // The feed has to stay alive while the timer ticks, because its end empties the app's hook.
  const LiveFeed feed(app, [this](const ChartSample& s) { history.Add(s); });
  f.bbConnect.Click();
  f.bbRead.Click();  // a single read-out is no part of the live chart
  EXPECT_TRUE(history.empty());

  f.sbAbfrage.setDown(true);
  f.sbAbfrage.Click();
  for (int i = 0; i < 10; ++i) Tick();
  // Ten ticks, ten samples: pressing the button adds none itself. The ASSERT also protects back()
  // from an empty history.
  ASSERT_EQ(history.samples().size(), 10u);
  const ChartSample freeSensor = history.samples().back();
  EXPECT_EQ(f.lblADC.caption(), "ADC:" + std::to_string(freeSensor.adc));
  EXPECT_EQ(f.lblADC_Ref.caption(), "ADC_RefStart:" + std::to_string(freeSensor.adcRefStart));
  EXPECT_EQ(f.lblDAC.caption(), DacText(static_cast<std::uint16_t>(freeSensor.dac)));
  ASSERT_GT(freeSensor.adcRefStart, 0);
  // A free sensor measures its reference: above every window the factory set.
  EXPECT_EQ(freeSensor.window(), 0);
  EXPECT_FALSE(freeSensor.output());
  EXPECT_GT(freeSensor.adc, freeSensor.bands[2].high);

  // An object leaves half the level: inside window 1, which switches the output.
  Device().SetSignalPercent(50);
  // Window 1 spans 40 to 60 percent of the reference in the factory setup, so 50 percent falls
  // inside it.
  for (int i = 0; i < 10; ++i) Tick();
  const ChartSample covered = history.samples().back();
  EXPECT_EQ(covered.window(), 1);
  EXPECT_TRUE(covered.output());
  EXPECT_TRUE(covered.bands[0].Contains(covered.adc));
  EXPECT_FALSE(covered.bands[1].Contains(covered.adc));

  // Every sample the device reported in a window lies inside that window's band.
  for (const ChartSample& s : history.samples()) {
    // window() counts from 1 and uses 0 for none, while bands count from 0. Without this check 0 -
    // 1 would become a huge index.
    if (s.window() != 0) {
      EXPECT_TRUE(s.bands[static_cast<std::size_t>(s.window() - 1)].Contains(s.adc)) << s.t;
    }
  }
  // The samples follow the read-outs' pace on the session's clock.
  for (std::size_t i = 1; i < history.samples().size(); ++i) {
    // At least, not exactly, 500 ms: the pause starts when a read-out ends, and the read-out takes
    // time of its own.
    EXPECT_GE(history.samples()[i].t - history.samples()[i - 1].t, 500);
  }
  EXPECT_LE(history.samples().back().t - history.samples().front().t, ShortestChartSpan);
}

TEST_F(ChartFromSimulatedDeviceTest, TheButtonAndBothConsoleWordsAskForTheChart) {
  int asked = 0;
  app.onShowChart = [&asked] { ++asked; };
  app.form.bGrafik.Click();
  EXPECT_EQ(asked, 1);
  for (const char* words : {"pexo2", "TUBIL"}) {
    // The text before the word shows that it needn't stand alone in the memo.
    app.form.Memo1.SetText(std::string("x ") + words);
    app.form.Memo1.onKeyDown();
  }
  EXPECT_EQ(asked, 3);
  // The typed text is gone from the memo; only the message remains.
  EXPECT_EQ(app.form.Memo1.lines(),
            std::vector<std::string>{"Chart data output was activated temporarily!"});
}

TEST_F(ChartFromSimulatedDeviceTest, AFailedReadOutAddsNoSampleAndTheFeedLetsGo) {
  MainForm& f = app.form;
  {
    const LiveFeed feed(app, [this](const ChartSample& s) { history.Add(s); });
    f.bbConnect.Click();
    f.sbAbfrage.setDown(true);
    f.sbAbfrage.Click();
    Tick();
    // The device stops answering, so the second tick's read-out fails: the button comes up and the
    // count stays at 1.
    Device().Faults().silent = true;
    Tick();
    EXPECT_FALSE(f.sbAbfrage.down());
    EXPECT_EQ(history.samples().size(), 1u);
  }
  // The feed's destructor has emptied the hook, so a later read-out can't call into a feed that no
  // longer exists.
  EXPECT_FALSE(app.onContinuousReadOut);
}

}  // namespace
}  // namespace test
}  // namespace tq58

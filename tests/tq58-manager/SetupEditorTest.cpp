#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "state/SetupEditor.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

const char* const Correction = "Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !";

class SetupEditorTest : public AppFixture {
 protected:
  void Load(const std::array<std::uint8_t, 32>& cells) {
    std::copy(cells.begin(), cells.end(), app.DeviceImage.begin());
  }
  std::uint8_t Cell(int n) const { return app.DeviceImage[static_cast<std::size_t>(n)]; }
};

TEST_F(SetupEditorTest, RoundTripReproducesEveryCellInRange) {
  const std::array<std::uint8_t, 32> cells = {0x06, 250, 35, 0,  100, 12, 13, 99, 1,  80, 4,
                                              44,   0xAA, 0xBB, 0xCC, 250, 0, 17, 250, 0x03,
                                              0xFF, 6,  0xDD, 0xEE, 0x00, 0x00, 0x03, 0xFF,
                                              0x02, 0x00, 0x11, 0x22};
  Load(cells);
  SetFormA(app);
  app.DeviceImage.fill(0);
  app.DeviceImage[12] = 0x5A;  // a carried cell is neither read nor written
  set_var(app);
  for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20, 21, 24, 25, 26, 27,
                28, 29})
    EXPECT_EQ(Cell(n), cells[static_cast<std::size_t>(n)]) << "cell " << n;
  for (int n : {13, 14, 22, 23, 30, 31}) EXPECT_EQ(Cell(n), 0) << "cell " << n;
  EXPECT_EQ(Cell(12), 0x5A);
  EXPECT_TRUE(Log().empty());
}

// The table's own account of what the editor makes of a block (used where no editor is, as on
// the command line) agrees with the editor's controls, over blocks full of values outside
// every range: negative words, lists beyond their items, the corrected switch-on minimum.
TEST_F(SetupEditorTest, TheTableSaysWhatTheEditorMakesOfABlock) {
  std::vector<std::array<std::uint8_t, 32>> blocks;
  blocks.push_back({});
  blocks.emplace_back().fill(0xFF);
  blocks.emplace_back().fill(0x80);
  blocks.emplace_back().fill(0x03);
  std::mt19937 random(58);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 300; ++n) {
    auto& cells = blocks.emplace_back();
    for (auto& c : cells) c = static_cast<std::uint8_t>(byte(random));
  }
  for (const auto& cells : blocks) {
    Load(cells);
    SetFormA(app);
    set_var(app);
    std::array<std::uint8_t, 32> viaEditor{};
    std::copy_n(app.DeviceImage.begin(), 32, viaEditor.begin());
    EXPECT_EQ(AsEdited(cells), viaEditor) << "block starting " << int(cells[0]) << " " << int(cells[1]);
  }
}

TEST_F(SetupEditorTest, OutOfRangeCellsShowTheNearestBound) {
  struct Case {
    int cell;
    std::uint8_t high, low;  // low is only used for two-cell values
    const char* control;
    int shown;
    std::uint8_t afterSetVarHigh, afterSetVarLow;
  };
  // A hysteresis of 2 shows 4; a window of 150 shows 100; DAC values of 0xFFFF (negative as a
  // 16-bit position) show 0, 0x0400 shows 1023; 0x8000 shows 0.
  const Case cases[] = {
      {9, 2, 0, "udW1Hyst", 4, 4, 0},
      {11, 0, 0, "udW3Hyst", 4, 4, 0},
      {4, 150, 0, "udW1Max", 100, 100, 0},
      {2, 200, 0, "udOn", 35, 35, 0},
      {24, 0xFF, 0xFF, "udDAC_Min", 0, 0, 0},
      {26, 0x04, 0x00, "udDAC_Max", 1023, 0x03, 0xFF},
      {28, 0x80, 0x00, "udDACMinDiff", 0, 0, 0},
      {19, 0x04, 0x01, "udRefStartMin", 1023, 0x03, 0xFF},
  };
  for (const Case& c : cases) {
    app.DeviceImage.fill(0);
    app.DeviceImage[19] = 0x01;
    app.DeviceImage[20] = 0x90;
    app.DeviceImage[static_cast<std::size_t>(c.cell)] = c.high;
    if (c.cell >= 19) app.DeviceImage[static_cast<std::size_t>(c.cell + 1)] = c.low;
    SetFormA(app);
    EXPECT_EQ(dynamic_cast<UpDown&>(*app.form.Find(c.control)).position(), c.shown) << "cell " << c.cell;
    set_var(app);
    EXPECT_EQ(Cell(c.cell), c.afterSetVarHigh) << "cell " << c.cell;
    if (c.cell >= 19) {
      EXPECT_EQ(Cell(c.cell + 1), c.afterSetVarLow) << "cell " << c.cell;
    }
  }
}

TEST_F(SetupEditorTest, InvalidSwitchOnMinimumShows400AndKeepsTheImageUntilSetVar) {
  for (std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    app.form.Memo1.Clear();
    app.DeviceImage[19] = v;
    app.DeviceImage[20] = v;
    SetFormA(app);
    EXPECT_EQ(app.form.udRefStartMin.position(), 400);
    EXPECT_THAT(Log(), ElementsAre(Correction));
    EXPECT_EQ(Cell(19), v);
    set_var(app);
    EXPECT_EQ(Cell(19), 0x01);
    EXPECT_EQ(Cell(20), 0x90);
  }
  app.form.Memo1.Clear();
  SetFormA(app);  // 0x0190 is valid
  EXPECT_TRUE(Log().empty());
}

TEST_F(SetupEditorTest, CellZeroPacking) {
  struct Case {
    std::uint8_t cell0;
    int outTyp, nonc;
    std::uint8_t afterSetVar;
  };
  for (const Case c : {Case{0x05, 1, 1, 0x05}, Case{0xFD, 1, 1, 0x05}, Case{0x07, 3, 1, 0x07},
                       Case{0x02, 2, 0, 0x02}, Case{0xF8, 0, 0, 0x00}}) {
    app.DeviceImage[0] = c.cell0;
    SetFormA(app);
    EXPECT_EQ(app.form.cbOutTyp.itemIndex(), c.outTyp);
    EXPECT_EQ(app.form.cbOutputNONC.itemIndex(), c.nonc);
    set_var(app);
    EXPECT_EQ(Cell(0), c.afterSetVar) << int{c.cell0};
  }
  app.form.cbOutTyp.setItemIndex(3);
  app.form.cbOutputNONC.setItemIndex(1);
  set_var(app);
  EXPECT_EQ(Cell(0), 0x07);
}

TEST_F(SetupEditorTest, AveragingBeyondTheListSelectsNothingAndWrites255) {
  app.DeviceImage[21] = 9;
  SetFormA(app);
  EXPECT_EQ(app.form.cbZyklen.itemIndex(), -1);
  set_var(app);
  EXPECT_EQ(Cell(21), 255);
}

TEST_F(SetupEditorTest, FirstStartWithAnEmptyImage) {
  SetFormA(app);
  const MainForm& f = app.form;
  EXPECT_EQ(f.cbOutTyp.selectedText(), "Aus");
  EXPECT_EQ(f.cbOutputNONC.selectedText(), "Schließer NO");
  EXPECT_EQ(f.edMinTime.text(), "Keine Mindestzeit");
  EXPECT_EQ(f.edOn.text(), "4.6us");
  EXPECT_EQ(f.edW1Min.text(), "0");
  EXPECT_EQ(f.edW1Hyst.text(), "4");
  EXPECT_EQ(f.edWTmin.text(), "0ms");
  EXPECT_EQ(f.edRefTime.text(), "0.00s");
  EXPECT_EQ(f.edRefKorrTime.text(), "0s");
  EXPECT_EQ(f.edRefStartMin.text(), "400");
  EXPECT_EQ(f.cbZyklen.selectedText(), "Direkt");
  EXPECT_EQ(f.edDAC_Max.text(), "0");
  EXPECT_EQ(f.edStartwert.text(), "1");  // only its own handler writes it
  EXPECT_THAT(Log(), ElementsAre(Correction));
}

TEST(DisplayConversionTest, Texts) {
  struct Case {
    std::string (*convert)(int);
    int p;
    const char* text;
  };
  const Case cases[] = {
      {MinTimeText, 0, "Keine Mindestzeit"}, {MinTimeText, 1, "5ms"},
      {MinTimeText, 250, "1250ms"},          {PulseWidthText, 0, "4.6us"},
      {PulseWidthText, 1, "4.8us"},          {PulseWidthText, 2, "5.0us"},
      {PulseWidthText, 3, "5.3us"},          {PulseWidthText, 34, "12.9us"},
      {PulseWidthText, 35, "13.1us"},        {WTminText, 0, "0ms"},
      {WTminText, 7, "35ms"},                {RefTimeText, 0, "0.00s"},
      {RefTimeText, 1, "0.05s"},             {RefTimeText, 20, "1.02s"},
      {RefTimeText, 250, "12.80s"},          {RefKorrTimeText, 17, "17s"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.p), c.text) << c.p;
}

TEST_F(SetupEditorTest, ArrowClicksRunTheHandlersAndTypingNeedsAValidNumber) {
  SetFormA(app);
  MainForm& f = app.form;
  f.udMinTime.onClick = [this] { udMinTimeClick(app); };
  f.udMinTime.ClickArrow(true);
  EXPECT_EQ(f.edMinTime.text(), "5ms");
  f.udStartwert.onClick = [this] { udStartwertClick(app); };
  f.udStartwert.setPosition(33);
  f.udStartwert.ClickArrow(true);
  EXPECT_EQ(f.edStartwert.text(), "12.9us");
  f.udStartwert.ClickArrow(true);  // no wrap-around at the top
  EXPECT_EQ(f.udStartwert.position(), 34);

  f.udDAC_Max.setPosition(1000);
  EXPECT_EQ(f.edDAC_Max.text(), "1000");  // plain digits on every system
  set_var(app);
  EXPECT_EQ(Cell(26), 0x03);
  EXPECT_EQ(Cell(27), 0xE8);

  f.edW1Hyst.UserTyped("50");  // read-only: typing changes nothing
  EXPECT_EQ(f.udW1Hyst.position(), 4);
}

struct Entry {
  std::vector<std::string> texts;  // what the edit holds after each key
  int position;
  bool rejected;
};

TEST_F(SetupEditorTest, AnEntryOutOfRangeKeepsThePositionItBeganWith) {
  const Entry entries[] = {
      // 1, 15 and 150 lie in 0..1023 on the way to 1500; none of them stays.
      {{"1", "15", "150", "1500"}, 512, true},
      {{"9", "90", "900"}, 900, false},
      {{"1023"}, 1023, false},
      {{"0"}, 0, false},
      {{""}, 512, true},  // an emptied edit sends the value it began with, and says so
      {{"1", "12", "12a"}, 512, true},
      {{"-3"}, 512, true},
      {{"1,000"}, 512, true},  // no separator is taken
      {{" 5"}, 512, true},
      // Taken in between, then out of range: back to where the entry began, not to 900.
      {{"900", "9000"}, 512, true},
      // A valid text after a refused one is taken and clears the mark.
      {{"1500", "150"}, 150, false},
  };
  MainForm& f = app.form;
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.texts.back());
    f.udDAC_Max.setPosition(512);
    for (const std::string& text : e.texts) f.edDAC_Max.UserTyped(text);
    EXPECT_EQ(f.udDAC_Max.position(), e.position);
    EXPECT_EQ(f.edDAC_Max.rejected(), e.rejected);
    EXPECT_EQ(f.edDAC_Max.text(), e.texts.back());  // the typed text stays as typed
    if (e.rejected) {
      EXPECT_EQ(f.edDAC_Max.rejection(), "0..1023");
    }
    set_var(app);
    EXPECT_EQ(Cell(26) << 8 | Cell(27), e.position);
  }
}

TEST_F(SetupEditorTest, AnEntryBeginsAfterAProgramSetAnArrowClickOrTheFocusComing) {
  MainForm& f = app.form;
  f.udDAC_Max.setPosition(512);
  f.edDAC_Max.UserTyped("1500");
  ASSERT_TRUE(f.edDAC_Max.rejected());
  // Set by the program: the edit shows the position again, unmarked.
  f.udDAC_Max.setPosition(300);
  EXPECT_EQ(f.edDAC_Max.text(), "300");
  EXPECT_FALSE(f.edDAC_Max.rejected());
  f.edDAC_Max.UserTyped("2000");
  EXPECT_EQ(f.udDAC_Max.position(), 300);

  f.udDAC_Max.setPosition(300);
  f.edDAC_Max.UserTyped("900");
  f.edDAC_Max.UserEntered();  // the user left and came back: 900 is where the next entry begins
  f.edDAC_Max.UserTyped("1500");
  EXPECT_EQ(f.udDAC_Max.position(), 900);

  f.gbDAC.setEnabled(true);
  f.edDAC_Max.UserTyped("700");
  f.udDAC_Max.ClickArrow(true);
  EXPECT_EQ(f.edDAC_Max.text(), "701");
  f.edDAC_Max.UserTyped("1500");
  EXPECT_EQ(f.udDAC_Max.position(), 701);
}

}  // namespace
}  // namespace tq58::test

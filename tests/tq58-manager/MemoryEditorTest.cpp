// The memory editor dialog and the update counter: the frames they send and the lines they log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "support/AppFixture.h"
#include "state/MainWindow.h"
#include "state/MemoryEditor.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MemoryEditorTest : public AppFixture {
 protected:
  MemoryEditorTest() {
    WireMainForm(app);
    app.form.bInfo.setVisible(true);
    app.form.bInfo.setEnabled(true);
    app.Log("from before");
  }
  // A device that answers every cell read with the cell's value twice, from `cells`.
  void DeviceWithCells(std::map<int, std::uint8_t> cells) {
    ftd.respond = [this, cells](const Bytes& frame) {
      frameSeenWith.push_back({app.form2.bWrite.enabled(), app.form2.bRead.enabled()});
      Bytes out = frame;
      if (frame[1] == 0xFE && cells.count(frame[0])) out.insert(out.end(), 2, cells.at(frame[0]));
      return out;
    };
  }
  void Range(int from, int to) {
    app.form2.udAdrStart.setPosition(from);
    app.form2.udAdrEnd.setPosition(to);
    app.form2.bRead.Click();
  }
  std::vector<std::pair<bool, bool>> frameSeenWith;  // bWrite, bRead enabled at each frame
};

TEST_F(MemoryEditorTest, ARangeOfOneCellSendsOneFrameAndLogsItsByte) {
  DeviceWithCells({{10, 0x1F}});
  Range(10, 10);
  EXPECT_THAT(ftd.writes, ElementsAre(Bytes{0x0A, 0xFE, 0x08}));
  EXPECT_THAT(Log(), ElementsAre("Adr:10 -> 0x1F (31)"));
  EXPECT_THAT(frameSeenWith, ElementsAre(std::pair(true, false)));
  EXPECT_TRUE(app.form2.bRead.enabled());
}

TEST_F(MemoryEditorTest, FromAboveToClearsTheLogAndReadsNothing) {
  DeviceWithCells({});
  Range(20, 5);
  EXPECT_THAT(ftd.writes, IsEmpty());
  EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(MemoryEditorTest, CellsWithoutAValidAnswerGetNoLine) {
  DeviceWithCells({{0xFD, 7}, {0xFF, 0xFF}});
  ftd.respond = [inner = ftd.respond](const Bytes& frame) {
    Bytes out = inner(frame);
    if (frame[0] == 0xFE) out.insert(out.end(), {1, 2});  // two bytes that differ
    return out;
  };
  const Outcome outcome = ReadCellRange(app, 0xFC, 0xFF);
  EXPECT_THAT(Log(), ElementsAre("Adr:253 -> 0x07 (7)", "Adr:255 -> 0xFF (255)"));
  EXPECT_EQ(ftd.writes.size(), 4u);
  EXPECT_TRUE(outcome.failed());  // cell 252 silent, 254 unequal
  EXPECT_EQ(outcome.reason(), "2 of 4 cells gave no valid answer");
}

TEST_F(MemoryEditorTest, AWriteAlwaysAsksAndSendsItsFrameUnverified) {
  app.WarningsEnabled = false;
  DeviceWithCells({});
  app.form2.udAdress.setPosition(300);  // the up-down stops at 248
  app.form2.udData.setPosition(0);
  host.answers = {false, true};
  app.form2.bWrite.Click();
  EXPECT_THAT(ftd.writes, IsEmpty());
  app.form2.bWrite.Click();
  EXPECT_THAT(host.confirmations,
              ElementsAre("ACHTUNG:\nSoll das EEprom an der angegebenen Adresse überschrieben "
                          "werden?\n",
                          "ACHTUNG:\nSoll das EEprom an der angegebenen Adresse überschrieben "
                          "werden?\n"));
  EXPECT_THAT(ftd.writes, ElementsAre(Bytes{0x00, 0xF8, 0xF8}));
  EXPECT_THAT(frameSeenWith, ElementsAre(std::pair(false, true)));
  EXPECT_TRUE(app.form2.bWrite.enabled());
  EXPECT_THAT(Log(), ElementsAre("from before"));  // nothing logged, nothing read back
}

TEST_F(MemoryEditorTest, TheStartArrowsMoveTheEndTypingDoesNot) {
  app.form2.udAdrStart.setPosition(3);
  app.form2.udAdrEnd.setPosition(9);
  app.form2.udAdrStart.ClickArrow(true);
  EXPECT_EQ(app.form2.udAdrEnd.position(), 4);
  app.form2.edAdrStart.UserTyped("7");
  EXPECT_EQ(app.form2.udAdrStart.position(), 7);
  EXPECT_EQ(app.form2.udAdrEnd.position(), 4);
}

TEST_F(MemoryEditorTest, InfoLogsTheUpdateCounterOrNothingFromASilentDevice) {
  DeviceWithCells({{255, 3}});
  app.form.Memo1.setColour(Colour::Yellow);
  app.form.bInfo.Click();
  EXPECT_THAT(ftd.writes, ElementsAre(Bytes{0xFF, 0xFE, 0xFD}));
  EXPECT_THAT(Log(), ElementsAre("Anzahl Update: 3"));
  EXPECT_EQ(app.form.Memo1.colour(), Colour::Window);

  app.catalogue.UseLanguage("en");
  app.form.bInfo.Click();
  EXPECT_THAT(Log(), ElementsAre("Number of updates: 3"));

  ftd.respond = nullptr;
  ftd.echo = false;
  app.form.bInfo.Click();
  EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(MemoryEditorTest, AnAdapterThatCannotBeOpenedEndsSilently) {
  ftd.adapters = {FakeAdapterEntry{.openFails = true}};
  app.form2.bRead.Click();
  app.form.bInfo.Click();
  host.answers = {true};
  app.form2.bWrite.Click();
  EXPECT_THAT(ftd.writes, IsEmpty());
  EXPECT_THAT(Log(), ElementsAre("from before"));
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);
}

}  // namespace
}  // namespace tq58::test

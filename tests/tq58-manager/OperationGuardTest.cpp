// One operation at a time: what the window handles during an operation's event round does not
// start a second one on the same adapter.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/Operations.h"
#include "support/AppFixture.h"
#include "state/MainWindow.h"

namespace tq58::test {
namespace {

class OperationGuardTest : public AppFixture {
 protected:
  OperationGuardTest() {
    WireMainForm(app);
    MainForm& f = app.form;
    for (Control* c :
         std::initializer_list<Control*>{&f.bbConnect, &f.bbDisconnect, &f.bbRead, &f.bbReadVersion,
                                         &f.bbSend, &f.sbAbfrage, &f.bbSearchCom, &f.bInfo})
      c->setEnabled(true);
    f.bInfo.setVisible(true);
    app.WarningsEnabled = false;
  }
  // During the read-out's event round, the user presses these.
  void DuringTheEventRound(std::function<void()> clicks) {
    host.onProcessMessages = [this, clicks] {
      const std::function<void()> once = clicks;  // the next line ends this closure
      host.onProcessMessages = nullptr;
      once();
    };
  }
  ReplyBuilder device;
};

TEST_F(OperationGuardTest, AButtonPressedDuringAReadOutsEventRoundSendsNoFrame) {
  MainForm& f = app.form;
  struct Case {
    const char* name;
    std::function<void()> press;
  };
  const Case cases[] = {
      {"Connect", [&] { f.bbConnect.Click(); }},
      {"Disconnect", [&] { f.bbDisconnect.Click(); }},
      {"Version", [&] { f.bbReadVersion.Click(); }},
      {"Transfer", [&] { f.bbSend.Click(); }},
      {"Read", [&] { f.bbRead.Click(); }},
      {"Ports", [&] { f.bbSearchCom.Click(); }},
      {"Timer", [&] { f.Timer1.onTimer(); }},
      {"Update counter", [&] { f.bInfo.Click(); }},
      {"Memory editor write", [&] { app.form2.bWrite.Click(); }},
      {"Memory editor read", [&] { app.form2.bRead.Click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ftd.writes.clear();
    ftd.calls.clear();
    ftd.bitModes.clear();
    ftd.replies = {device.Good()};
    f.bbRead.setEnabled(true);
    DuringTheEventRound(c.press);
    f.bbRead.Click();
    EXPECT_TRUE(app.ReadOutOk);
    EXPECT_THAT(ftd.writes, ::testing::ElementsAre(ReadOutFrame));
    EXPECT_TRUE(ftd.bitModes.empty());  // no restart
    EXPECT_THAT(ftd.calls, ::testing::Not(::testing::Contains("Close")));
    EXPECT_FALSE(app.Busy);
  }
}

TEST_F(OperationGuardTest, LiveIsReleasedDuringItsReadOutButNotPressed) {
  MainForm& f = app.form;
  // Pressing Live during a plain read-out is refused: the button comes back up, no timer.
  ftd.replies = {device.Good()};
  DuringTheEventRound([&] { f.sbAbfrage.Toggle(); });
  f.bbRead.Click();
  EXPECT_FALSE(f.sbAbfrage.down());
  EXPECT_FALSE(f.Timer1.enabled());
  EXPECT_TRUE(f.bbConnect.enabled());

  // Releasing it during the tick's read-out is what the window allows on purpose.
  f.sbAbfrage.Toggle();
  ASSERT_TRUE(f.Timer1.enabled());
  ftd.replies = {device.Good()};
  DuringTheEventRound([&] { f.sbAbfrage.Toggle(); });
  f.Timer1.onTimer();
  EXPECT_FALSE(f.sbAbfrage.down());
  EXPECT_FALSE(f.Timer1.enabled());
  EXPECT_TRUE(f.bbConnect.enabled());
  EXPECT_TRUE(f.bbRead.enabled());
}

TEST_F(OperationGuardTest, NothingInterleavesWithTheAdjustment) {
  MainForm& f = app.form;
  for (Control* c : std::initializer_list<Control*>{&f.gbSetupWindows, &f.bbAbgleich1,
                                                    &f.gbAbgleich, &f.bbAbgleich})
    c->setEnabled(true);
  f.udStartwert.setPosition(34);  // its largest
  f.udZielwert.setPosition(0);
  ftd.respond = [this](const Bytes& w) {
    Bytes out = w;
    if (w == ReadOutFrame) {
      const Bytes reply = device.Good();
      out.insert(out.end(), reply.begin(), reply.end());
    } else if (w[1] == 0xFF && w[0] >= 0xC1 && w[0] <= 0xC6) {
      out.push_back(w[0]);
    }
    return out;
  };
  // Every read-out of the run handles a round of events: the user presses everything.
  host.onProcessMessages = [&] {
    for (Button* b : {&f.bbAbgleich1, &f.bbAbgleich, &f.bbSend, &f.bbConnect, &f.bbRead})
      b->Click();
  };
  f.bbAbgleich.Click();
  host.onProcessMessages = nullptr;
  const std::vector<Bytes> expected = {{34, 0x02, 36}, ReadOutFrame,       {0xC5, 0xFF, 0xC4},
                                       ReadOutFrame,   {0xC6, 0xFF, 0xC5}, ReadOutFrame,
                                       ReadOutFrame};
  EXPECT_EQ(ftd.writes, expected);
  EXPECT_FALSE(app.Busy);
}

TEST_F(OperationGuardTest, APortChosenDuringAnOperationIsRefused) {
  MainForm& f = app.form;
  f.cbCom.setItems({"1", "2"});
  f.cbCom.setItemIndex(0);
  ftd.replies = {device.Good()};
  DuringTheEventRound([&] { f.cbCom.UserSelect(1); });
  f.bbRead.Click();
  EXPECT_EQ(app.device.SelectedPortId(), 1u);
  EXPECT_EQ(f.cbCom.itemIndex(), 0);
  EXPECT_TRUE(app.device.PortOpen());

  // Outside an operation the choice is taken.
  f.cbCom.UserSelect(1);
  EXPECT_EQ(app.device.SelectedPortId(), 2u);
}

}  // namespace
}  // namespace tq58::test

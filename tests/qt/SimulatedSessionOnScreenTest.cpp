// The window against the simulated bench on virtual time: real operations run behind the
// widgets, and what they do to the model shows up on the screen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "TestDoubles.h"
#include "state/App.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"
#include "state/BusWatch.h"
#include "qt/TForm1.h"

namespace tq58 {
namespace {

TEST(SimulatedSessionOnScreenTest, ConnectingThroughTheWindowShowsTheDevice) {
  VirtualClock clock;
  test::RecordingHost host;
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  App app(*bench, host, clock);
  TForm1 window(app);
  window.show();
  FormView& view = window.view();
  MainForm& f = app.form;
  auto* disconnect = qobject_cast<QPushButton*>(view.WidgetOf(f.bbDisconnect));
  ASSERT_FALSE(disconnect->isEnabled());

  QTest::mouseClick(qobject_cast<QPushButton*>(view.WidgetOf(f.bbConnect)), Qt::LeftButton);

  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(disconnect->isEnabled());
  EXPECT_TRUE(view.TakesInput());  // the connect gave the window back
  EXPECT_TRUE(view.WidgetOf(f.gbSetupWindows)->isEnabled());
  EXPECT_EQ(view.WidgetOf(f.gbDongle)->palette().color(QPalette::Window), QColor(0, 255, 0));
  EXPECT_NE(qobject_cast<QLabel*>(view.WidgetOf(f.lblVersion))->text(), "V?.?");
  // The setup read from the device is in the editor's widgets.
  EXPECT_EQ(qobject_cast<QLineEdit*>(view.WidgetOf(f.edW1Max))->text().toStdString(),
            f.edW1Max.text());
  EXPECT_EQ(f.edW1Max.text(), std::to_string(app.DeviceImage[4]));
}

// --simulate --fault plug-after=3000 --fault unplug-after=6000@1: the window's bus timer, shown
// from the first showing on, brings both into the log and the port list; no button is pressed.
TEST(SimulatedSessionOnScreenTest, TheWindowFollowsTheBusOnItsOwnTimer) {
  VirtualClock clock;
  test::RecordingHost host;
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  App app(*bench, host, clock);
  TForm1 window(app);
  auto* timer = window.findChild<QTimer*>("busWatch");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());  // not before the port search of the first showing
  window.show();
  ASSERT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), BusTickMs);
  MainForm& f = app.form;
  f.Memo1.Clear();
  std::string error;
  const std::optional<SimFault> plug = ParseSimFault("plug-after=3000", error);
  const std::optional<SimFault> unplug = ParseSimFault("unplug-after=6000@1", error);
  ASSERT_TRUE(plug && unplug) << error;
  const Millis start = clock.Now();
  ApplySimFaults(*bench, {*plug, *unplug});

  auto* ports = qobject_cast<QComboBox*>(window.view().WidgetOf(f.cbCom));
  auto* log = qobject_cast<QPlainTextEdit*>(window.view().WidgetOf(f.Memo1));
  ASSERT_TRUE(ports && log);
  const auto items = [ports] {
    QStringList shown;
    for (int i = 0; i < ports->count(); ++i) shown << ports->itemText(i);
    return shown;
  };
  // The timer's ticks, as its event loop would fire them.
  const auto tickUntil = [&](Millis t) {
    while (clock.Now() < t) {
      QTimerEvent tick(timer->timerId());
      QCoreApplication::sendEvent(timer, &tick);
    }
  };
  tickUntil(start + 3000 - BusTickMs);
  EXPECT_EQ(items(), QStringList({"1", "2"}));
  EXPECT_EQ(log->toPlainText(), "");
  tickUntil(start + 3000);
  EXPECT_EQ(items(), QStringList({"1", "2", "3"}));
  EXPECT_EQ(log->toPlainText(), "Adapter with port ID 3 plugged in");
  tickUntil(start + 6000);
  EXPECT_EQ(items(), QStringList({"2", "3"}));
  EXPECT_EQ(log->toPlainText(),
            "Adapter with port ID 3 plugged in\nAdapter with port ID 1 unplugged");
  EXPECT_EQ(ports->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_TRUE(host.errors.empty());
}

}  // namespace
}  // namespace tq58

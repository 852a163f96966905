// The window against the simulated bench on virtual time: real operations run behind the
// widgets, and what they do to the model shows up on the screen.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "TestDoubles.h"
#include "app/App.h"
#include "sim/SimBench.h"
#include "ui/qt/TForm1.h"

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

}  // namespace
}  // namespace tq58

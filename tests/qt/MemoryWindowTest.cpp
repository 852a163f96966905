// The memory editor window: hidden until its model is shown, only hidden again on close.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "TestDoubles.h"
#include "state/App.h"
#include "qt/TForm1.h"
#include "qt/TForm2.h"

namespace tq58 {
namespace {

class MemoryWindowTest : public ::testing::Test {
 protected:
  QWidget* Widget(const Control& control) { return editor.view().WidgetOf(control); }

  test::ThreeAdapters adapters;
  test::RecordingHost host;
  VirtualClock clock;
  App app{adapters, host, clock};
  TForm1 window{app};
  TForm2& editor = window.form2();
};

TEST_F(MemoryWindowTest, FollowsItsModelAndCloseOnlyHides) {
  EXPECT_FALSE(editor.isVisible());
  app.form2.setVisible(true);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(editor.windowTitle(), "EEprom");
  EXPECT_EQ(editor.size(), QSize(257, 249));
  EXPECT_EQ(editor.minimumSize(), editor.maximumSize());
  EXPECT_FALSE(editor.windowFlags() & Qt::WindowMinimizeButtonHint);

  editor.close();
  EXPECT_FALSE(app.form2.visible());
  EXPECT_FALSE(editor.isVisible());

  // Still the same window, with what the user left in it.
  app.form2.udAdrStart.setPosition(7);
  app.form2.setVisible(true);
  EXPECT_EQ(qobject_cast<QLineEdit*>(Widget(app.form2.edAdrStart))->text(), "7");
}

TEST_F(MemoryWindowTest, TheConsoleWordOpensItAndEveryNextKeyShowsItAgain) {
  window.show();
  auto* memo = qobject_cast<QPlainTextEdit*>(window.view().WidgetOf(app.form.Memo1));
  app.form.Memo1.Clear();
  QTest::keyClicks(memo, "morvik");
  EXPECT_FALSE(editor.isVisible());
  QTest::keyClick(memo, Qt::Key_Space);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_FALSE(editor.isModal());
  EXPECT_EQ(memo->toPlainText(), "morvik ");  // the log keeps the word and the key

  editor.close();
  QTest::keyClick(memo, Qt::Key_Space);
  EXPECT_TRUE(editor.isVisible());
}

TEST_F(MemoryWindowTest, ArrowsStepTheAddresses) {
  app.form2.setVisible(true);
  Widget(app.form2.udAdrEnd)->findChild<QToolButton*>("up")->click();
  EXPECT_EQ(app.form2.udAdrEnd.position(), 1);
  EXPECT_EQ(qobject_cast<QLineEdit*>(Widget(app.form2.edAdrEnd))->text(), "1");
  EXPECT_EQ(Widget(app.form2.gbWrite)->geometry(), QRect(8, 8, 241, 113));
}

}  // namespace
}  // namespace tq58

// The main window over its model: the layout, the lifecycle, and the binding both ways.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "TestScreens.h"
#include "state/MainWindow.h"
#include "qt/TForm1.h"
#include "qt/TForm2.h"

namespace tq58 {
namespace {

class MainWindowWidgetsTest : public test::MainWindowFixture {
 protected:
  template <typename W>
  W* Widget(const Control& control) {
    W* w = qobject_cast<W*>(window.view().WidgetOf(control));
    EXPECT_NE(w, nullptr) << control.name();
    return w;
  }
  // Replaces the edit's text by typing, key by key.
  void TypeInto(QLineEdit* edit, const QString& keys) {
    edit->selectAll();
    QTest::keyClicks(edit, keys);
  }
};

// The window chooses its language before it shows the stored setup: a first start, whose
// empty setup the editor corrects, says so in the window's language.
TEST_F(MainWindowWidgetsTest, AFirstStartLogsInTheWindowsLanguageOnly) {
  window.show();
  const QString log = Widget<QPlainTextEdit>(f.Memo1)->toPlainText();
  EXPECT_TRUE(log.contains("Switch-on minimum value was corrected, please transfer again!"))
      << log.toStdString();
  EXPECT_FALSE(log.contains("Einschalt-Mindestwert")) << log.toStdString();
}

struct Placed {
  const char* name;
  QRect place;
};

TEST_F(MainWindowWidgetsTest, GroupsSitAtTheirPlacesInAFixedClientArea) {
  const Placed layout[] = {
      {"gbInfo", {8, 8, 225, 145}},        {"gbMinTime", {248, 8, 169, 145}},
      {"Memo1", {424, 16, 449, 369}},      {"gbSetupWindows", {8, 160, 409, 209}},
      {"gbGlobal", {8, 376, 113, 89}},     {"gbDAC", {128, 376, 289, 89}},
      {"gbAbgleich", {432, 400, 441, 65}}, {"gbID", {8, 474, 865, 49}},
      {"gbVersion", {640, 520, 233, 57}},  {"lblUpdate", {456, 528, 177, 20}},
      {"edComment", {8, 552, 625, 24}},    {"pbAktiv", {8, 576, 625, 9}},
      {"gbDatei", {8, 584, 241, 97}},      {"gbGeraet", {257, 584, 376, 97}},
      {"gbDongle", {641, 584, 232, 97}},
  };
  for (const Placed& row : layout) {
    SCOPED_TRACE(row.name);
    const Control* control = f.Find(row.name);
    ASSERT_NE(control, nullptr);
    QWidget* widget = window.view().WidgetOf(*control);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &window.clientArea());
    EXPECT_EQ(widget->geometry(), row.place);
  }
  EXPECT_EQ(window.size(), QSize(885, 690));
  // The client area fills the window on a screen with room for it: nothing scrolls.
  window.show();
  EXPECT_EQ(window.size(), QSize(885, 690));
  EXPECT_EQ(window.clientArea().mapTo(&window, QPoint(0, 0)), QPoint(0, 0));
  EXPECT_EQ(window.clientArea().size(), QSize(885, 690));
  EXPECT_EQ(window.scrollArea().viewport()->geometry(), QRect(0, 0, 885, 690));
  EXPECT_FALSE(window.scrollArea().verticalScrollBar()->isVisible());
  EXPECT_FALSE(window.scrollArea().horizontalScrollBar()->isVisible());
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
}

// On a netbook's screen of 1024x600 the window fits the screen and its content scrolls; back
// on a large screen it is whole again.
TEST_F(MainWindowWidgetsTest, OnAScreenTooLowTheWindowFitsAndItsContentScrolls) {
  QScreen* small = test::SmallScreen();
  ASSERT_NE(small, nullptr);
  window.show();
  QScreen* large = window.screen();
  window.windowHandle()->setScreen(small);
  QCoreApplication::processEvents();

  const QRect room = small->availableGeometry();
  EXPECT_TRUE(room.contains(window.frameGeometry())) << window.frameGeometry().y();
  EXPECT_EQ(window.frameGeometry().height(), room.height());
  EXPECT_TRUE(window.scrollArea().verticalScrollBar()->isVisible());
  EXPECT_FALSE(window.scrollArea().horizontalScrollBar()->isVisible());
  EXPECT_EQ(window.clientArea().size(), QSize(885, 690));  // the layout itself is untouched

  // The Dongle group lies below the window's bottom until the user scrolls to it.
  QWidget* viewport = window.scrollArea().viewport();
  QPushButton* connect = Widget<QPushButton>(f.bbConnect);
  const auto shown = [&] {
    return viewport->rect().contains(QRect(connect->mapTo(viewport, QPoint(0, 0)), connect->size()));
  };
  EXPECT_FALSE(shown());
  // Scrolled by the user, even while an operation holds the window.
  QScrollBar* down = window.scrollArea().verticalScrollBar();
  f.setEnabled(false);
  for (int page = 0; page < 3; ++page) QTest::keyClick(down, Qt::Key_PageDown);
  EXPECT_TRUE(shown());
  f.setEnabled(true);
  QPushButton* ports = Widget<QPushButton>(f.bbSearchCom);
  QTest::mouseClick(ports, Qt::LeftButton);
  EXPECT_EQ(adapters.listings, 2);  // the first showing's search, and this click

  window.windowHandle()->setScreen(large);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.size(), QSize(885, 690));
  EXPECT_FALSE(window.scrollArea().verticalScrollBar()->isVisible());
  EXPECT_TRUE(large->availableGeometry().contains(window.frameGeometry()));
}

TEST_F(MainWindowWidgetsTest, TheWindowStartsWithTheCatalogueTexts) {
  EXPECT_EQ(Widget<QPushButton>(f.bbConnect)->text(), "&Connect");
  EXPECT_EQ(Widget<QPushButton>(f.bbConnect)->toolTip(), "Activate the connection to the device");
  EXPECT_EQ(Widget<QPushButton>(f.bbUpdate)->text(), "&Update");
  EXPECT_EQ(Widget<QGroupBox>(f.gbDatei)->title(), "File");
  QComboBox* zyklen = Widget<QComboBox>(f.cbZyklen);
  EXPECT_EQ(zyklen->itemText(0), "Direct");
  EXPECT_EQ(zyklen->itemText(1), "32ms [2]");
  // The memory editor is not translated.
  EXPECT_EQ(window.form2().windowTitle(), "EEprom");
  const auto* write = window.form2().view().WidgetOf(app.form2.gbWrite);
  EXPECT_EQ(qobject_cast<const QGroupBox*>(write)->title(), "WriteEEprom");
  const auto* read = window.form2().view().WidgetOf(app.form2.bRead);
  EXPECT_EQ(qobject_cast<const QPushButton*>(read)->text(), "Read");
}

TEST_F(MainWindowWidgetsTest, ControlsInsideAGroupAreChildrenOfItsWidget) {
  EXPECT_EQ(Widget<QPushButton>(f.bbConnect)->parentWidget(), Widget<QGroupBox>(f.gbDongle));
  EXPECT_EQ(Widget<QLineEdit>(f.edW1Min)->parentWidget(), Widget<QGroupBox>(f.gbSetupWindows));
  // The group is disabled at start, and so is what it holds.
  EXPECT_FALSE(Widget<QLineEdit>(f.edW1Min)->isEnabled());
}

TEST_F(MainWindowWidgetsTest, PortSearchButtonFillsThePortList) {
  QComboBox* ports = Widget<QComboBox>(f.cbCom);
  ASSERT_EQ(ports->count(), 0);
  Widget<QPushButton>(f.bbSearchCom)->click();
  ASSERT_EQ(ports->count(), 3);
  EXPECT_EQ(ports->itemText(0), "101");
  EXPECT_EQ(ports->itemText(1), "202");
  EXPECT_EQ(ports->itemText(2), "303");
  EXPECT_EQ(ports->currentIndex(), 0);
  EXPECT_EQ(app.device.SelectedPortId(), 101u);
}

TEST_F(MainWindowWidgetsTest, ChoosingAPortInTheListSelectsIt) {
  Widget<QPushButton>(f.bbSearchCom)->click();
  QTest::keyClick(Widget<QComboBox>(f.cbCom), Qt::Key_Down);
  EXPECT_EQ(f.cbCom.itemIndex(), 1);
  EXPECT_EQ(app.device.SelectedPortId(), 202u);
}

TEST_F(MainWindowWidgetsTest, FirstShowRunsFormShowOnce) {
  window.show();
  EXPECT_EQ(window.windowTitle().toStdString(), MainCaption());
  EXPECT_EQ(Widget<QComboBox>(f.cbCom)->count(), 3);
  window.hide();
  window.show();
  EXPECT_EQ(adapters.listings, 1);
}

TEST_F(MainWindowWidgetsTest, ClosingRunsFormCloseAndHidesTheMemoryEditor) {
  window.show();
  f.cbCom.setItemIndex(2);
  app.form2.setVisible(true);
  ASSERT_TRUE(window.form2().isVisible());
  window.close();
  EXPECT_EQ(app.PortComboIndex, 2);
  EXPECT_FALSE(window.form2().isVisible());
}

// A control held by a running operation is drawn disabled and takes no click; let go, it shows
// its own state, whatever the operation made of it meanwhile.
TEST_F(MainWindowWidgetsTest, AHeldControlLooksAndActsDisabled) {
  QPushButton* ports = Widget<QPushButton>(f.bbSearchCom);
  QPushButton* send = Widget<QPushButton>(f.bbSend);
  f.bbSend.setEnabled(false);
  f.bbSearchCom.setHeld(true);
  f.bbSend.setHeld(true);
  EXPECT_FALSE(ports->isEnabled());
  QTest::mouseClick(ports, Qt::LeftButton);
  EXPECT_EQ(adapters.listings, 0);
  f.bbSend.setEnabled(true);  // as a read-out during the operation does
  EXPECT_FALSE(send->isEnabled());
  f.bbSearchCom.setHeld(false);
  f.bbSend.setHeld(false);
  EXPECT_TRUE(ports->isEnabled());
  EXPECT_TRUE(send->isEnabled());
  QTest::mouseClick(ports, Qt::LeftButton);
  EXPECT_EQ(adapters.listings, 1);
}

TEST_F(MainWindowWidgetsTest, ModelChangesReachTheirWidgets) {
  f.lblADC.setCaption("ADC: 512");
  EXPECT_EQ(Widget<QLabel>(f.lblADC)->text(), "ADC: 512");

  f.bbConnect.setEnabled(false);
  EXPECT_FALSE(Widget<QPushButton>(f.bbConnect)->isEnabled());
  f.bbConnect.setEnabled(true);
  EXPECT_TRUE(Widget<QPushButton>(f.bbConnect)->isEnabled());

  EXPECT_TRUE(Widget<QGroupBox>(f.gbID)->isHidden());
  f.gbID.setVisible(true);
  EXPECT_FALSE(Widget<QGroupBox>(f.gbID)->isHidden());

  f.bbRead.setHint("Lesen");
  EXPECT_EQ(Widget<QPushButton>(f.bbRead)->toolTip(), "Lesen");

  f.sbAbfrage.setDown(true);
  EXPECT_TRUE(Widget<QPushButton>(f.sbAbfrage)->isChecked());

  f.pbAktiv.setPosition(40);
  f.pbAktiv.setBarColour(Colour::Blue);
  EXPECT_EQ(Widget<QProgressBar>(f.pbAktiv)->value(), 40);
  EXPECT_EQ(Widget<QProgressBar>(f.pbAktiv)->palette().color(QPalette::Highlight),
            QColor(Qt::blue));
}

TEST_F(MainWindowWidgetsTest, SpeedButtonStaysDownUntilPressedAgain) {
  int clicks = 0;
  f.sbAbfrage.onClick = [&clicks] { ++clicks; };
  f.sbAbfrage.setEnabled(true);
  QPushButton* button = Widget<QPushButton>(f.sbAbfrage);
  ASSERT_TRUE(button->isCheckable());
  button->click();
  EXPECT_TRUE(f.sbAbfrage.down());
  EXPECT_TRUE(button->isChecked());
  button->click();
  EXPECT_FALSE(f.sbAbfrage.down());
  EXPECT_FALSE(button->isChecked());
  EXPECT_EQ(clicks, 2);
}

struct Coloured {
  const char* name;
  Colour colour;
  QPalette::ColorRole role;
  QColor expected;
};

TEST_F(MainWindowWidgetsTest, ColoursPaintTheirControls) {
  const Coloured rows[] = {
      {"gbDongle", Colour::Lime, QPalette::Window, QColor(0, 255, 0)},
      {"cbCom", Colour::Red, QPalette::Button, QColor(255, 0, 0)},
      {"cbCom", Colour::Lime, QPalette::Base, QColor(0, 255, 0)},
      {"Memo1", Colour::Yellow, QPalette::Base, QColor(255, 255, 0)},
      {"Memo1", Colour::Window, QPalette::Base, QColor(Qt::white)},
      {"lblUpdate", Colour::Yellow, QPalette::Window, QColor(255, 255, 0)},
      {"edOn", Colour::Menu, QPalette::Base, QColor(0xF0, 0xF0, 0xF0)},
  };
  for (const Coloured& row : rows) {
    SCOPED_TRACE(row.name);
    Control& control = *f.Find(row.name);
    control.setColour(row.colour);
    EXPECT_EQ(window.view().WidgetOf(control)->palette().color(row.role), row.expected);
  }
  // Back to the button face, the group takes the window's face again.
  f.gbDongle.setColour(Colour::BtnFace);
  EXPECT_EQ(Widget<QGroupBox>(f.gbDongle)->palette().color(QPalette::Window),
            window.palette().color(QPalette::Window));
}

TEST_F(MainWindowWidgetsTest, FontsFollowTheModel) {
  EXPECT_EQ(window.font().family(), "MS Sans Serif");
  EXPECT_EQ(window.font().pixelSize(), 14);
  EXPECT_EQ(Widget<QPlainTextEdit>(f.Memo1)->font().family(), "Courier New");
  EXPECT_EQ(Widget<QPlainTextEdit>(f.Memo1)->font().pixelSize(), 17);
  EXPECT_TRUE(Widget<QLabel>(f.lblUpdate)->font().bold());
  EXPECT_EQ(Widget<QLabel>(f.lblUpdate)->palette().color(QPalette::WindowText), QColor(Qt::red));
}

struct Typed {
  const char* keys;
  const char* shown;
  int position;
};

TEST_F(MainWindowWidgetsTest, TypingIntoADigitsOnlyEditSetsItsUpDownWhenValid) {
  window.show();  // the numeric edits get their input style here
  QLineEdit* edit = Widget<QLineEdit>(f.edZielwert);
  const Typed steps[] = {
      {"512", "512", 512},
      {"7x9", "79", 79},  // the letter is refused
      {"1,2", "12", 12},  // and so is a separator
      {"", "12", 12},
  };
  for (const Typed& step : steps) {
    SCOPED_TRACE(step.keys);
    TypeInto(edit, step.keys);
    EXPECT_EQ(edit->text(), step.shown);
    EXPECT_EQ(f.edZielwert.text(), step.shown);
    EXPECT_EQ(f.udZielwert.position(), step.position);
  }
}

TEST_F(MainWindowWidgetsTest, ANumberOutOfRangeKeepsThePositionAndShowsItWasNotTaken) {
  window.show();
  f.gbDAC.setEnabled(true);
  f.udDAC_Max.setPosition(512);
  QLineEdit* edit = Widget<QLineEdit>(f.edDAC_Max);
  const QPalette normal = edit->palette();
  const QString hint = edit->toolTip();

  // Key by key through 1, 15 and 150, which lie in range, to 1500, which does not.
  TypeInto(edit, "1500");
  EXPECT_EQ(edit->text(), "1500");
  EXPECT_EQ(f.udDAC_Max.position(), 512);
  EXPECT_TRUE(f.edDAC_Max.rejected());
  EXPECT_NE(edit->palette().color(QPalette::Text), normal.color(QPalette::Text));
  EXPECT_NE(edit->palette().color(QPalette::Base), normal.color(QPalette::Base));
  EXPECT_TRUE(edit->toolTip().startsWith(hint));
  EXPECT_TRUE(edit->toolTip().endsWith("0..1023"));

  TypeInto(edit, "900");
  EXPECT_EQ(f.udDAC_Max.position(), 900);
  EXPECT_FALSE(f.edDAC_Max.rejected());
  EXPECT_EQ(edit->palette().color(QPalette::Text), normal.color(QPalette::Text));
  EXPECT_EQ(edit->palette().color(QPalette::Base), normal.color(QPalette::Base));
  EXPECT_EQ(edit->toolTip(), hint);

  // The focus comes back to the edit: the next entry begins at 900.
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit, &focusIn);
  TypeInto(edit, "2000");
  EXPECT_EQ(f.udDAC_Max.position(), 900);
  EXPECT_TRUE(f.edDAC_Max.rejected());

  // Set by the program: the edit shows the position, unmarked.
  f.udDAC_Max.setPosition(100);
  EXPECT_EQ(edit->text(), "100");
  EXPECT_EQ(edit->palette().color(QPalette::Base), normal.color(QPalette::Base));
}

TEST_F(MainWindowWidgetsTest, ReadOnlyEditsIgnoreTyping) {
  window.show();
  QLineEdit* edit = Widget<QLineEdit>(f.edOn);
  const std::string before = f.edOn.text();
  EXPECT_TRUE(edit->isReadOnly());
  TypeInto(edit, "12");
  EXPECT_EQ(f.edOn.text(), before);
  EXPECT_EQ(edit->text().toStdString(), before);
}

TEST_F(MainWindowWidgetsTest, ArrowsAndArrowKeysStepTheUpDown) {
  window.show();
  const int start = f.udZielwert.position();
  Arrow(f.udZielwert, true)->click();
  EXPECT_EQ(f.udZielwert.position(), start + 1);
  QTest::keyClick(Widget<QLineEdit>(f.edZielwert), Qt::Key_Down);
  QTest::keyClick(Widget<QLineEdit>(f.edZielwert), Qt::Key_Down);
  EXPECT_EQ(f.udZielwert.position(), start - 1);
  EXPECT_EQ(Widget<QLineEdit>(f.edZielwert)->text().toStdString(), f.edZielwert.text());

  // An up-down whose click handler writes the edit: the handler's text reaches the widget.
  const int on = f.udOn.position();
  Arrow(f.udOn, true)->click();
  EXPECT_EQ(f.udOn.position(), on + 1);
  EXPECT_EQ(Widget<QLineEdit>(f.edOn)->text().toStdString(), f.edOn.text());
}

TEST_F(MainWindowWidgetsTest, TypedComboTextSelectsTheItemItNames) {
  QComboBox* box = Widget<QComboBox>(f.cbZyklen);
  ASSERT_TRUE(box->isEditable());
  ASSERT_GT(box->count(), 2);
  const QString third = box->itemText(2);
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), third);
  EXPECT_EQ(f.cbZyklen.itemIndex(), 2);
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "99");
  EXPECT_EQ(f.cbZyklen.itemIndex(), -1);
  EXPECT_EQ(box->currentText(), "99");  // the typed text stays
}

TEST_F(MainWindowWidgetsTest, TimerRunsOnlyWhileEnabledAndFiresItsHandler) {
  auto* timer = window.findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  int fired = 0;
  f.Timer1.onTimer = [&fired] { ++fired; };
  f.Timer1.setEnabled(true);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 500);
  QTimerEvent tick(timer->timerId());
  QCoreApplication::sendEvent(timer, &tick);
  EXPECT_EQ(fired, 1);
  f.Timer1.setEnabled(false);
  EXPECT_FALSE(timer->isActive());
}

TEST_F(MainWindowWidgetsTest, MemoKeyDownSeesTheTextBeforeTheKey) {
  window.show();
  QPlainTextEdit* memo = Widget<QPlainTextEdit>(f.Memo1);
  f.Memo1.Clear();
  std::vector<std::string> seen;
  f.Memo1.onKeyDown = [&] { seen.push_back(f.Memo1.Text()); };
  QTest::keyClicks(memo, "ab");
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "c");
  EXPECT_EQ(seen, (std::vector<std::string>{"", "a", "ab", "ab"}));
  EXPECT_EQ(f.Memo1.lines(), (std::vector<std::string>{"ab", "c"}));
  EXPECT_EQ(memo->toPlainText(), "ab\nc");
}

TEST_F(MainWindowWidgetsTest, ConsoleWordsSwitchAtTheNextKeyWhichTheyTake) {
  window.show();
  QPlainTextEdit* memo = Widget<QPlainTextEdit>(f.Memo1);
  f.Memo1.Clear();
  QTest::keyClicks(memo, "velko yes");
  EXPECT_FALSE(app.AdminMode);  // "yes" is complete only when the next key goes down
  QTest::keyClick(memo, Qt::Key_X);
  EXPECT_TRUE(app.AdminMode);
  EXPECT_EQ(f.Memo1.lines(), (std::vector<std::string>{"...was activated!"}));
  EXPECT_EQ(memo->toPlainText(), "...was activated!");
  EXPECT_TRUE(Widget<QGroupBox>(f.gbSetupWindows)->isVisible());
  EXPECT_TRUE(Widget<QGroupBox>(f.gbID)->isVisible());
  // Typing goes on in the log as usual.
  QTest::keyClicks(memo, "ab");
  EXPECT_EQ(memo->toPlainText(), "...was activated!ab");
  EXPECT_EQ(f.Memo1.Text(), "...was activated!ab");
}

TEST_F(MainWindowWidgetsTest, MemoFollowsAppendedLinesToTheEnd) {
  window.show();
  QPlainTextEdit* memo = Widget<QPlainTextEdit>(f.Memo1);
  for (int i = 0; i < 100; ++i) app.Log("line " + std::to_string(i));
  EXPECT_EQ(memo->toPlainText().toStdString(), f.Memo1.Text());
  EXPECT_TRUE(memo->textCursor().atEnd());
  EXPECT_GT(memo->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
  QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
  EXPECT_TRUE(f.Memo1.lines().empty());
  EXPECT_TRUE(memo->toPlainText().isEmpty());
}

struct MemoStep {
  const char* what;
  std::function<void()> run;
};

// The widget adds appended lines to what it shows instead of rewriting it, so it has to
// know when that no longer matches the model: after a clear, after typing, after a first
// line that was empty.
TEST_F(MainWindowWidgetsTest, MemoWidgetAndModelAgreeThroughAppendsClearsAndTyping) {
  window.show();
  QPlainTextEdit* memo = Widget<QPlainTextEdit>(f.Memo1);
  const MemoStep steps[] = {
      {"appended",
       [&] {
         app.Log("a");
         app.Log("b\nc");
       }},
      {"cleared", [&] { f.Memo1.Clear(); }},
      {"an empty first line, then more",
       [&] {
         app.Log("");
         app.Log("x");
       }},
      {"cleared by a double click, then more",
       [&] {
         QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
         app.Log("after");
       }},
      {"typed with a line break at the end, then more",
       [&] {
         QTest::keyClicks(memo, "ab");
         QTest::keyClick(memo, Qt::Key_Return);
         app.Log("y");
       }},
      {"replaced, then more",
       [&] {
         f.Memo1.SetText("p\nq");
         app.Log("r");
       }},
      {"a long log cleared, then more",
       [&] {
         for (int i = 0; i < 300; ++i) app.Log("line " + std::to_string(i));
         f.Memo1.Clear();
         app.Log("s\nt");
       }},
  };
  for (const MemoStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    EXPECT_EQ(memo->toPlainText().toStdString(), f.Memo1.Text());
    EXPECT_EQ(memo->blockCount(), std::max<int>(1, static_cast<int>(f.Memo1.lines().size())));
  }
  EXPECT_EQ(f.Memo1.lines(), (std::vector<std::string>{"s", "t"}));
}

TEST_F(MainWindowWidgetsTest, ADisabledFormTakesNoInputButKeepsItsLook) {
  window.show();
  int clicks = 0;
  f.bbUpdate.onClick = [&clicks] { ++clicks; };
  QPushButton* update = Widget<QPushButton>(f.bbUpdate);
  QLineEdit* comment = Widget<QLineEdit>(f.edComment);
  const std::string text = f.edComment.text();

  f.setEnabled(false);
  QTest::mouseClick(update, Qt::LeftButton);
  QTest::keyClicks(comment, "x");
  EXPECT_FALSE(window.close());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(f.edComment.text(), text);
  EXPECT_TRUE(update->isEnabled());  // not greyed out
  EXPECT_TRUE(window.isVisible());

  f.setEnabled(true);
  QTest::mouseClick(update, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(MainWindowWidgetsTest, AnErrorEscapingAnActionIsShown) {
  f.bbLoad.onClick = [] { throw std::runtime_error("Datei kaputt"); };
  Widget<QPushButton>(f.bbLoad)->click();
  EXPECT_EQ(host.errors, std::vector<std::string>{"Datei kaputt"});
}

}  // namespace
}  // namespace tq58

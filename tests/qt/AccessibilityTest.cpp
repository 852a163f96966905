// The window as assistive technology (a screen reader, a GUI test tool) meets it through
// Qt's accessibility interfaces: every control named, and every action it invokes taken the
// way a click or typing is, through the model.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "link/Protocol.h"
#include "tq58/SetupBlock.h"
#include "adapters/sim/SimBench.h"
#include "state/MainWindow.h"
#include "qt/QtHost.h"
#include "qt/TForm1.h"
#include "qt/TForm2.h"

namespace tq58 {
namespace {

class AccessibilityTest : public test::MainWindowFixture {
 protected:
  static QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
  }
  static QAccessibleActionInterface* Actions(QObject* object) {
    QAccessibleActionInterface* actions = Accessible(object)->actionInterface();
    EXPECT_NE(actions, nullptr);
    return actions;
  }
  static QString Name(QObject* object) { return Accessible(object)->text(QAccessible::Name); }
};

// One turn of the event loop: what a press through the accessibility interface asked for
// runs here, after the caller has its answer.
void TurnEventLoop() {
  QCoreApplication::processEvents();
}

TEST_F(AccessibilityTest, TheWindowsReadAsWindowsNamedByTheirCaption) {
  window.show();
  QAccessibleInterface* main = Accessible(&window);
  EXPECT_EQ(main->role(), QAccessible::Window);
  EXPECT_EQ(main->text(QAccessible::Name).toStdString(), MainCaption());
  EXPECT_EQ(Accessible(&window.form2())->role(), QAccessible::Dialog);
}

struct Named {
  const char* control;
  QAccessible::Role role;
  const char* name;
};

TEST_F(AccessibilityTest, ControlsAreNamedByCaptionOrHint) {
  const Named rows[] = {
      {"bbConnect", QAccessible::Button, "Connect"},  // without the shortcut mark
      {"sbAbfrage", QAccessible::CheckBox, "Live"},
      {"gbDongle", QAccessible::Grouping, "Dongle"},
      {"edOn", QAccessible::EditableText, "TX on pulse width"},
      {"cbZyklen", QAccessible::ComboBox, "Number of values averaged"},
      {"udOn", QAccessible::SpinBox, "TX on pulse width"},
      {"udZielwert", QAccessible::SpinBox, "Target, adjustment value"},
  };
  for (const Named& row : rows) {
    SCOPED_TRACE(row.control);
    QAccessibleInterface* iface = Accessible(WidgetOf(*f.Find(row.control)));
    EXPECT_EQ(iface->role(), row.role);
    // A combo box on X11 reads its current item as its name, so the name is checked where
    // the platform keeps it.
    const QString name = row.role == QAccessible::ComboBox
                             ? WidgetOf(*f.Find(row.control))->accessibleName()
                             : iface->text(QAccessible::Name);
    EXPECT_EQ(name.toStdString(), row.name);
  }
  // The hint stays the description.
  EXPECT_EQ(Accessible(WidgetOf(f.sbAbfrage))->text(QAccessible::Description).toStdString(),
            f.sbAbfrage.hint());
}

TEST_F(AccessibilityTest, UpDownArrowsAreNamedAfterTheirFieldAndDirection) {
  for (const UpDown* upDown : {&f.udOn, &f.udZielwert}) {
    SCOPED_TRACE(upDown->name());
    const std::string field = upDown->edit().hint();
    for (const bool up : {true, false}) {
      QAccessibleInterface* arrow = Accessible(Arrow(*upDown, up));
      EXPECT_EQ(arrow->role(), QAccessible::Button);
      EXPECT_EQ(arrow->text(QAccessible::Name).toStdString(), field + (up ? " up" : " down"));
    }
  }
  // The spin box reads the position as its edit shows it.
  EXPECT_EQ(Accessible(WidgetOf(f.udZielwert))->text(QAccessible::Value).toStdString(),
            f.edZielwert.text());
}

TEST_F(AccessibilityTest, TogglingLiveRunsItsHandlerAndTogglingAgainReleasesIt) {
  f.sbAbfrage.setEnabled(true);
  auto* live = qobject_cast<QPushButton*>(WidgetOf(f.sbAbfrage));
  QAccessibleActionInterface* actions = Actions(live);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

  actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(f.sbAbfrage.down());  // not before the caller has its answer
  EXPECT_FALSE(f.Timer1.enabled());
  TurnEventLoop();
  EXPECT_TRUE(f.sbAbfrage.down());
  EXPECT_TRUE(f.Timer1.enabled());  // sbAbfrageClick started the continuous read-out
  EXPECT_FALSE(f.bbConnect.enabled());
  EXPECT_TRUE(live->isChecked());
  EXPECT_TRUE(Accessible(live)->state().checked);

  actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(f.Timer1.enabled());
  TurnEventLoop();
  EXPECT_FALSE(f.sbAbfrage.down());
  EXPECT_FALSE(f.Timer1.enabled());
  EXPECT_TRUE(f.bbConnect.enabled());
  EXPECT_FALSE(live->isChecked());
  EXPECT_FALSE(Accessible(live)->state().checked);
}

struct Refused {
  const char* when;
  bool buttonEnabled;  // as the press is asked for
  bool formEnabled;
  bool buttonEnabledAfter;  // as it runs, on the next turn of the event loop
  bool formEnabledAfter;
  bool runs;
};

TEST_F(AccessibilityTest, APressRunsTheHandlerOnlyWhereAClickWould) {
  window.show();
  const Refused rows[] = {
      {"usable", true, true, true, true, true},
      {"button disabled", false, true, false, true, false},
      {"form busy", true, false, true, false, false},
      // Refused as asked, it stays refused when the window is usable again.
      {"button disabled, enabled before the next turn", false, true, true, true, false},
      {"form busy, free before the next turn", true, false, true, true, false},
      // Asked for while usable, it is refused when the window has turned busy since.
      {"button disabled before the next turn", true, true, false, true, false},
      {"form busy by the next turn", true, true, true, false, false},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.when);
    bool ran = false;
    f.bbRead.onClick = [&ran] { ran = true; };
    f.bbRead.setEnabled(row.buttonEnabled);
    f.setEnabled(row.formEnabled);
    Actions(WidgetOf(f.bbRead))->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(ran);  // the caller has its answer first
    f.bbRead.setEnabled(row.buttonEnabledAfter);
    f.setEnabled(row.formEnabledAfter);
    TurnEventLoop();
    EXPECT_EQ(ran, row.runs);
    f.setEnabled(true);
  }
}

TEST_F(AccessibilityTest, ArrowsAndTheSpinBoxStepThroughTheModel) {
  window.show();
  const int on = f.udOn.position();
  Actions(Arrow(f.udOn, true))->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(f.udOn.position(), on);
  TurnEventLoop();
  EXPECT_EQ(f.udOn.position(), on + 1);
  // udOnClick wrote the edit, and the widget shows it.
  EXPECT_EQ(qobject_cast<QLineEdit*>(WidgetOf(f.edOn))->text().toStdString(), f.edOn.text());
  Actions(WidgetOf(f.udOn))->doAction(QAccessibleActionInterface::increaseAction());
  TurnEventLoop();
  EXPECT_EQ(f.udOn.position(), on + 2);
  Actions(WidgetOf(f.udOn))->doAction(QAccessibleActionInterface::decreaseAction());
  TurnEventLoop();
  EXPECT_EQ(f.udOn.position(), on + 1);

  f.setEnabled(false);
  Actions(Arrow(f.udOn, true))->doAction(QAccessibleActionInterface::pressAction());
  TurnEventLoop();
  EXPECT_EQ(f.udOn.position(), on + 1);
  f.setEnabled(true);
  // The window's groups are disabled at start; so are the arrows inside them.
  const int w1 = f.udW1Min.position();
  Actions(Arrow(f.udW1Min, true))->doAction(QAccessibleActionInterface::pressAction());
  TurnEventLoop();
  EXPECT_EQ(f.udW1Min.position(), w1);
}

struct SetText {
  const char* edit;
  const char* text;
  bool formEnabled;
  bool taken;
};

TEST_F(AccessibilityTest, TextSetThroughAccessibilityIsTakenAsTypedOrRefused) {
  window.show();  // the numeric edits get their input style here
  const SetText rows[] = {
      {"edComment", "Neuer Text", true, true},
      {"edZielwert", "300", true, true},       // and the up-down takes it as typed
      {"edOn", "12", true, false},             // read-only
      {"edW1Min", "12", true, false},          // in a disabled group
      {"edComment", "Anderer", false, false},  // the form is busy
  };
  for (const SetText& row : rows) {
    SCOPED_TRACE(std::string(row.edit) + " " + row.text);
    Edit& edit = static_cast<Edit&>(*f.Find(row.edit));
    auto* line = qobject_cast<QLineEdit*>(WidgetOf(edit));
    const std::string before = edit.text();
    f.setEnabled(row.formEnabled);
    Accessible(line)->setText(QAccessible::Value, row.text);
    f.setEnabled(true);
    EXPECT_EQ(edit.text(), row.taken ? row.text : before);
    EXPECT_EQ(line->text().toStdString(), edit.text());
  }
  EXPECT_EQ(f.udZielwert.position(), 300);
}

TEST_F(AccessibilityTest, TextWrittenIntoTheLogIsTakenAsTypedUnlessTheFormIsBusy) {
  window.show();
  f.Memo1.Clear();
  app.Log("a");
  auto* memo = qobject_cast<QPlainTextEdit*>(WidgetOf(f.Memo1));
  QAccessibleEditableTextInterface* text = Accessible(memo)->editableTextInterface();
  ASSERT_NE(text, nullptr);
  text->insertText(1, "b");
  EXPECT_EQ(f.Memo1.lines(), std::vector<std::string>{"ab"});

  f.setEnabled(false);
  text->insertText(2, "c");
  f.setEnabled(true);
  EXPECT_EQ(f.Memo1.lines(), std::vector<std::string>{"ab"});
  EXPECT_EQ(memo->toPlainText().toStdString(), "ab");
}

// The user at the screen: every message box that shows is answered Yes (or closed by its
// default button) as soon as its event loop turns, and its text is kept.
class AnswersYes final : public QObject {
 public:
  AnswersYes() { QApplication::instance()->installEventFilter(this); }
  ~AnswersYes() override { QApplication::instance()->removeEventFilter(this); }
  std::vector<std::string> asked;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(receiver);
    if (box && event->type() == QEvent::Show) {
      asked.push_back(box->text().toStdString());
      QMetaObject::invokeMethod(
          box,
          [box] {
            QAbstractButton* answer = box->button(QMessageBox::Yes);
            if (!answer) answer = box->defaultButton();
            if (answer) answer->click();
            else box->close();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
};

// Assistive technology presses Connect, then Transfer, on the simulated bench with the real
// message boxes. Each press returns before its operation runs, so the caller is not held
// inside the operation; the question the transfer then asks is answered, and the transfer
// reaches the device.
TEST(AccessibilityOnTheBenchTest, PressesReturnAtOnceAndTheQuestionTheyOpenCanBeAnswered) {
  VirtualClock clock;
  QtHost host;
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  App app(*bench, host, clock);
  TForm1 window(app);
  host.setWindow(&window);
  window.show();
  MainForm& f = app.form;
  const auto press = [&window](const Control& c) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window.view().WidgetOf(c));
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  };
  AnswersYes user;

  press(f.bbConnect);
  EXPECT_FALSE(f.bbDisconnect.enabled());  // not connected yet: the press returned first
  TurnEventLoop();
  ASSERT_TRUE(f.bbDisconnect.enabled());
  ASSERT_TRUE(f.bbSend.enabled());
  EXPECT_TRUE(user.asked.empty());

  SimDevice& device = *bench->FindDevice(app.device.SelectedPortId());
  constexpr int W1MaxCell = cell::W1Min + 1;
  const int before = device.Cell(W1MaxCell);
  const int wanted = before > 50 ? before - 7 : before + 7;
  f.udW1Max.setPosition(wanted);
  const std::size_t logged = f.Memo1.lines().size();

  press(f.bbSend);
  EXPECT_TRUE(user.asked.empty());  // the question comes after the press has returned
  EXPECT_EQ(f.Memo1.lines().size(), logged);
  EXPECT_EQ(device.Cell(W1MaxCell), before);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  TurnEventLoop();
  ASSERT_EQ(user.asked.size(), 1u);
  EXPECT_EQ(user.asked[0], "ATTENTION:\nAre all settings to be transferred?\n");
  EXPECT_EQ(device.Cell(W1MaxCell), wanted);
  EXPECT_EQ(f.Memo1.lines().back(), "The settings were transferred!");
  EXPECT_TRUE(window.view().TakesInput());
}

}  // namespace
}  // namespace tq58

// The window as assistive technology (a screen reader, a GUI test tool) meets it through
// Qt's accessibility interfaces: every control named, and every action it invokes taken the
// way a click or typing is, through the model.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "ui/MainWindow.h"
#include "ui/qt/TForm1.h"
#include "ui/qt/TForm2.h"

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
  EXPECT_TRUE(f.sbAbfrage.down());
  EXPECT_TRUE(f.Timer1.enabled());  // sbAbfrageClick started the continuous read-out
  EXPECT_FALSE(f.bbConnect.enabled());
  EXPECT_TRUE(live->isChecked());
  EXPECT_TRUE(Accessible(live)->state().checked);

  actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(f.sbAbfrage.down());
  EXPECT_FALSE(f.Timer1.enabled());
  EXPECT_TRUE(f.bbConnect.enabled());
  EXPECT_FALSE(live->isChecked());
  EXPECT_FALSE(Accessible(live)->state().checked);
}

struct Refused {
  const char* when;
  bool buttonEnabled;
  bool formEnabled;
  bool runs;
};

TEST_F(AccessibilityTest, APressRunsTheHandlerOnlyWhereAClickWould) {
  window.show();
  const Refused rows[] = {
      {"usable", true, true, true},
      {"button disabled", false, true, false},
      {"form busy", true, false, false},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.when);
    bool ran = false;
    f.bbRead.onClick = [&ran] { ran = true; };
    f.bbRead.setEnabled(row.buttonEnabled);
    f.setEnabled(row.formEnabled);
    Actions(WidgetOf(f.bbRead))->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ran, row.runs);
    f.setEnabled(true);
  }
}

TEST_F(AccessibilityTest, ArrowsAndTheSpinBoxStepThroughTheModel) {
  window.show();
  const int on = f.udOn.position();
  Actions(Arrow(f.udOn, true))->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(f.udOn.position(), on + 1);
  // udOnClick wrote the edit, and the widget shows it.
  EXPECT_EQ(qobject_cast<QLineEdit*>(WidgetOf(f.edOn))->text().toStdString(), f.edOn.text());
  Actions(WidgetOf(f.udOn))->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(f.udOn.position(), on + 2);
  Actions(WidgetOf(f.udOn))->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(f.udOn.position(), on + 1);

  f.setEnabled(false);
  Actions(Arrow(f.udOn, true))->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(f.udOn.position(), on + 1);
  f.setEnabled(true);
  // The window's groups are disabled at start; so are the arrows inside them.
  const int w1 = f.udW1Min.position();
  Actions(Arrow(f.udW1Min, true))->doAction(QAccessibleActionInterface::pressAction());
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

}  // namespace
}  // namespace tq58

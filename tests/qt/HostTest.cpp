// The Qt host's boxes and dialogs, driven from inside their own event loop, and the
// preferences in the platform's settings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "model/Controls.h"
#include "qt/FileFilter.h"
#include "qt/QtHost.h"
#include "storage/qt/QtPreferences.h"

namespace tq58 {
namespace {

// Runs inspect on the modal box or dialog as soon as its event loop turns; inspect closes it.
// A modal window of another kind is a failure, and is closed so that the test ends.
template <typename W>
void WhenModal(std::function<void(W&)> inspect) {
  QTimer::singleShot(0, [inspect] {
    QWidget* active = QApplication::activeModalWidget();
    W* modal = qobject_cast<W*>(active);
    if (modal) return inspect(*modal);
    ADD_FAILURE() << "no modal window of the expected kind";
    if (active) active->close();
  });
}

TEST(FileFilterTest, PairsBecomeQtFilters) {
  const std::pair<std::string, QString> cases[] = {
      {"Einstellungen (*.ini)|*.ini", "Einstellungen (*.ini)"},
      {"Einstellungen (*.ini)|*.ini|Einstellungen (*.ini)|*.ini", "Einstellungen (*.ini)"},
      {" (*.json)|*.json", "*.json (*.json)"},
      {"Text|*.txt;*.log|Alle Dateien|*.*", "Text (*.txt *.log);;Alle Dateien (*.*)"},
      {"Nur Name", "Nur Name (*)"},
      {"", ""},
  };
  for (const auto& [filter, expected] : cases) EXPECT_EQ(QtFileFilter(filter), expected) << filter;
}

TEST(QtHostTest, ConfirmAsksWithNoAsTheDefault) {
  QtHost host;
  WhenModal<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.windowTitle(), "Info");
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_EQ(box.text(), "Wirklich?");
    QTest::keyClick(&box, Qt::Key_Return);  // the default button
  });
  EXPECT_FALSE(host.Confirm("Wirklich?"));
  WhenModal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
  EXPECT_TRUE(host.Confirm("Wirklich?"));
}

TEST(QtHostTest, ConfirmShowsItsDetailApart) {
  QtHost host;
  WhenModal<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.text(), "Übertragen?");
    EXPECT_EQ(box.detailedText(), "W1Max: 60% -> 90%\nWTmin: 20ms -> 35ms");
    box.button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(host.Confirm("Übertragen?", "W1Max: 60% -> 90%\nWTmin: 20ms -> 35ms"));
  WhenModal<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.detailedText(), "");
    box.button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(host.Confirm("Übertragen?"));
}

TEST(QtHostTest, ErrorBoxIsCritical) {
  QtHost host;
  WhenModal<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.text(), "'x' ist kein gültiger Integerwert");
    box.accept();
  });
  host.ShowError("'x' ist kein gültiger Integerwert");
}

TEST(QtHostTest, OpenDialogOffersTheFilterAndNeedsAnExistingFile) {
  QtHost host;
  const FileDialog dialog("dlgOpenID", " (*.json)|*.json", "", true);
  WhenModal<QFileDialog>([](QFileDialog& box) {
    EXPECT_EQ(box.nameFilters(), QStringList{"*.json (*.json)"});
    EXPECT_EQ(box.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(box.acceptMode(), QFileDialog::AcceptOpen);
    box.reject();
  });
  EXPECT_EQ(host.OpenFileDialog(dialog), std::nullopt);
}

TEST(QtHostTest, SaveDialogAddsTheDefaultExtension) {
  QtHost host;
  const FileDialog dialog("dlgSave", "Einstellungen (*.ini)|*.ini", "ini", false);
  // A folder of its own: a "geraet.ini" left in the shared temp folder would make the dialog
  // ask whether to replace it, and no one would answer.
  const QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString folder = scratch.path();
  WhenModal<QFileDialog>([folder](QFileDialog& box) {
    EXPECT_EQ(box.acceptMode(), QFileDialog::AcceptSave);
    box.setDirectory(folder);
    box.selectFile(QStringLiteral("geraet"));
    QMetaObject::invokeMethod(&box, "accept");  // as the Save button does
  });
  const std::optional<std::string> path = host.SaveFileDialog(dialog);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(QFileInfo(QString::fromStdString(*path)).fileName(), "geraet.ini");
}

TEST(QtPreferencesTest, ValuesSurviveANewStore) {
  // The user's own preferences stay untouched: the store goes to a folder of its own.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  {
    QtPreferences store;
    store.WriteInteger("Warning", 0);
    store.WriteInteger("ComPort", -5);
    store.WriteString("PfadID", "/home/tech/IDs für TQ58.json");
    store.Flush();
  }
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("Varnelo/TQ58.conf"))));
  QtPreferences again;
  EXPECT_EQ(again.ReadInteger("Warning"), 0);
  EXPECT_EQ(again.ReadInteger("ComPort"), -5);
  EXPECT_EQ(again.ReadString("PfadID"), "/home/tech/IDs für TQ58.json");
  EXPECT_EQ(again.ReadInteger("PfadID"), std::nullopt);  // not a number
  EXPECT_EQ(again.ReadInteger("Admin"), std::nullopt);
  EXPECT_EQ(again.ReadString("Admin"), std::nullopt);
}

TEST(QtPreferencesTest, OnlyTheProgramsOwnKeyCounts) {
  // Values of the organisation's other programs and system-wide ones are not read.
  QTemporaryDir user, system;
  ASSERT_TRUE(user.isValid() && system.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user.path());
  QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system.path());
  {
    QSettings organisation(QSettings::UserScope, QStringLiteral("Varnelo"));
    organisation.setValue(QStringLiteral("Warning"), 0);
    QSettings systemWide(QSettings::SystemScope, QStringLiteral("Varnelo"), QStringLiteral("TQ58"));
    systemWide.setValue(QStringLiteral("Admin"), 1);
    systemWide.setValue(QStringLiteral("PfadID"), QStringLiteral("/srv/ids.json"));
  }
  const QtPreferences store;
  EXPECT_EQ(store.ReadInteger("Warning"), std::nullopt);
  EXPECT_EQ(store.ReadInteger("Admin"), std::nullopt);
  EXPECT_EQ(store.ReadString("PfadID"), std::nullopt);
}

}  // namespace
}  // namespace tq58

/*
 * Answers the model's questions, messages and file requests with modal Qt boxes. Each exec() runs
 * a nested event loop, so the caller waits for the user while other events are still handled.
 * Opening and saving share one routine, told apart by its save flag.
 */
#include "qt/QtHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "model/Controls.h"
#include "qt/FileFilter.h"

namespace tq58 {

namespace {

QString BoxCaption() {
  return QStringLiteral("Info");
}

}  // namespace

// Looked up afresh for each box, so one raised from a dialog belongs to that dialog. Null when no
// window is active and window_ is unset or destroyed.
QWidget* QtHost::Owner() const {
  QWidget* active = QApplication::activeWindow();
  return active ? active : window_.data();
}

bool QtHost::Confirm(const std::string& text, const std::string& detail) {
  QMessageBox box(QMessageBox::Warning, BoxCaption(), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, Owner());
  if (!detail.empty()) box.setDetailedText(QString::fromStdString(detail));
  // Enter pressed at once, Escape or closing the box all count as No.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtHost::Inform(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, BoxCaption(), QString::fromStdString(text), QMessageBox::Ok,
                  Owner());
  box.exec();
}

void QtHost::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                  QString::fromStdString(text), QMessageBox::Ok, Owner());
  box.exec();
}

std::optional<std::string> QtHost::RunFileDialog(const FileDialog& dialog, bool save) {
  QFileDialog box(Owner());
  box.setObjectName(QString::fromStdString(dialog.name()));
  box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A save may name a new file, so mustExist counts only when opening.
  box.setFileMode(!save && dialog.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QString filter = QtFileFilter(dialog.filter);
  if (!filter.isEmpty()) box.setNameFilter(filter);
  box.setDefaultSuffix(QString::fromStdString(dialog.defaultExt));
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
  return box.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> QtHost::OpenFileDialog(const FileDialog& dialog) {
  return RunFileDialog(dialog, false);
}

std::optional<std::string> QtHost::SaveFileDialog(const FileDialog& dialog) {
  return RunFileDialog(dialog, true);
}

void QtHost::MessageBeep(unsigned) {
  QApplication::beep();
}

void QtHost::ProcessMessages() {
  // Handlers run inside this call, so state may have changed when it returns.
  QCoreApplication::processEvents();
}

}  // namespace tq58

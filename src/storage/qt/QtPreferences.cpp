#include "storage/qt/QtPreferences.h"

namespace tq58 {

namespace {

QString Key(const std::string& name) {
  return QString::fromStdString(name);
}

}  // namespace

QtPreferences::QtPreferences(const char* application)
    : settings_(QStringLiteral("Varnelo"), QString::fromLatin1(application)) {}

std::optional<std::int32_t> QtPreferences::ReadInteger(const std::string& name) const {
  const QVariant value = settings_.value(Key(name));
  bool ok = false;
  const int number = value.toInt(&ok);
  if (!value.isValid() || !ok) return std::nullopt;
  return number;
}

std::optional<std::string> QtPreferences::ReadString(const std::string& name) const {
  const QVariant value = settings_.value(Key(name));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void QtPreferences::WriteInteger(const std::string& name, std::int32_t value) {
  settings_.setValue(Key(name), value);
}

void QtPreferences::WriteString(const std::string& name, const std::string& value) {
  settings_.setValue(Key(name), QString::fromStdString(value));
}

void QtPreferences::Flush() {
  settings_.sync();
}

}  // namespace tq58

#include "ui/qt/QtPreferences.h"

namespace tq58 {

namespace {

QString Key(const std::string& name) {
  return QString::fromStdString(name);
}

}  // namespace

QtPreferences::QtPreferences() : settings_(QStringLiteral("Varnelo"), QStringLiteral("TQ58")) {}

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

#include "storage/qt/QtPreferences.h"

#include <cstdint>

namespace tq58 {

namespace {

QString Key(const std::string& name) {
  return QString::fromStdString(name);
}

// The registry (and a Mac's property list) keep each value's type; the config file of other
// systems keeps text only, so there a number is stored as its digits.
constexpr bool StoreKeepsTypes() {
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
  return true;
#else
  return false;
#endif
}

}  // namespace

QtPreferences::QtPreferences(const char* application)
    : settings_(QStringLiteral("Varnelo"), QString::fromLatin1(application)) {
  // Only the program's own key counts: a value left by another program of the organisation or
  // by the system's administrator must not replace a default unseen.
  settings_.setFallbacksEnabled(false);
}

std::optional<std::int32_t> QtPreferences::ReadInteger(const std::string& name) const {
  const QVariant value = settings_.value(Key(name));
  bool ok = false;
  switch (value.typeId()) {
    case QMetaType::Int:
      return value.toInt();
    case QMetaType::UInt:  // a DWORD, read as the signed number it was written as
      return static_cast<std::int32_t>(value.toUInt());
    case QMetaType::LongLong: {
      const qlonglong number = value.toLongLong();
      if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
      return static_cast<std::int32_t>(number);
    }
    case QMetaType::ULongLong: {
      const qulonglong number = value.toULongLong();
      if (number > INT32_MAX) return std::nullopt;
      return static_cast<std::int32_t>(number);
    }
    case QMetaType::QString: {
      if (StoreKeepsTypes()) return std::nullopt;
      const int number = value.toString().toInt(&ok, 10);
      if (!ok) return std::nullopt;
      return number;
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string> QtPreferences::ReadString(const std::string& name) const {
  const QVariant value = settings_.value(Key(name));
  if (value.typeId() != QMetaType::QString) return std::nullopt;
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

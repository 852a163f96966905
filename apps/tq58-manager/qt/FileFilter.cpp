/*
 * Rewrites a '|'-separated filter string in Qt's form, pair by pair.
 */
#include "qt/FileFilter.h"

#include <QStringList>

namespace tq58 {

namespace {

// The text without the pattern list it may already carry in brackets.
QString FilterName(QString text) {
  text = text.trimmed();
  if (text.endsWith(QLatin1Char(')'))) {
    // The last bracket is taken, so only the closing group goes: "CSV (alt) (*.csv)" becomes "CSV
    // (alt)".
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open >= 0) text = text.left(open).trimmed();
  }
  return text;
}

}  // namespace

QString QtFileFilter(const std::string& filter) {
  if (filter.empty()) return QString();
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    // A final text without patterns gets "*", so it matches all files.
    QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
    patterns = patterns.replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
    if (patterns.isEmpty()) patterns = QStringLiteral("*");
    QString name = FilterName(parts[i]);
    if (name.isEmpty()) name = patterns;
    const QString entry = name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    // Compared as finished entries, so the same text with different patterns stays.
    if (!entries.contains(entry)) entries << entry;
  }
  return entries.join(QStringLiteral(";;"));
}

}  // namespace tq58

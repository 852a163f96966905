#include "ui/qt/ProgramIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <optional>
#include <utility>

namespace tq58 {

namespace {

// Answers every question through the icon QIcon::fromTheme(name, QIcon(file)) gives, made
// at the first question. A pixmap at a device pixel ratio of one (what a window system takes
// for a window's icon) is that icon's own; a pixmap for a higher ratio is asked of it at the
// same ratio.
class DeferredEngine final : public QIconEngine {
 public:
  DeferredEngine(QString themeName, QString fallbackFile)
      : themeName_(std::move(themeName)), fallbackFile_(std::move(fallbackFile)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
             QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return icon().pixmap(size / scale, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString iconName() override { return icon().name(); }
  bool isNull() override { return icon().isNull(); }
  QString key() const override { return QStringLiteral("tq58-deferred"); }
  QIconEngine* clone() const override { return new DeferredEngine(*this); }

 private:
  const QIcon& icon() {
    if (!icon_) icon_ = QIcon::fromTheme(themeName_, QIcon(fallbackFile_));
    return *icon_;
  }

  QString themeName_;
  QString fallbackFile_;
  std::optional<QIcon> icon_;
};

}  // namespace

QIcon DeferredThemeIcon(const QString& themeName, const QString& fallbackFile) {
  return QIcon(new DeferredEngine(themeName, fallbackFile));
}

}  // namespace tq58

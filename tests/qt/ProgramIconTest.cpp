// The window icon looked up on first use: the same answers as the icon looked up at once,
// and the fallback image read only when the icon is first asked for.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>

#include "ui/qt/ProgramIcon.h"

namespace tq58 {
namespace {

// A theme name no icon theme has: the fallback file decides.
const QString NoThemeIcon = QStringLiteral("tq58-test-no-such-icon");

// A picture that tells its corners apart, so that a scaled or flipped copy differs.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(20, 120, 220));
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height / 3, QColor(230, 40, 40));
  painter.fillRect(width / 2, height / 2, width / 2, height / 2, QColor(40, 200, 60, 128));
  return image;
}

QImage Pixels(const QIcon& icon, QSize size, QIcon::Mode mode) {
  return icon.pixmap(size, 1.0, mode, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ProgramIconTest, AnswersAsTheIconLookedUpAtOnce) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("icon.png"));
  ASSERT_TRUE(Picture(96, 64).save(file, "PNG"));
  const QIcon deferred = DeferredThemeIcon(NoThemeIcon, file);
  const QIcon direct = QIcon::fromTheme(NoThemeIcon, QIcon(file));
  ASSERT_FALSE(direct.isNull());

  EXPECT_FALSE(deferred.isNull());
  EXPECT_EQ(deferred.name(), direct.name());
  EXPECT_EQ(deferred.availableSizes(), direct.availableSizes());
  const QSize sizes[] = {{16, 16}, {48, 32}, {96, 64}, {300, 300}};
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
    for (const QSize& size : sizes) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << size.width() << "x"
                                      << size.height());
      EXPECT_EQ(deferred.actualSize(size, mode), direct.actualSize(size, mode));
      const QImage got = Pixels(deferred, size, mode);
      EXPECT_FALSE(got.isNull());
      EXPECT_EQ(got, Pixels(direct, size, mode));
    }
  }
}

TEST(ProgramIconTest, ReadsTheFallbackOnlyWhenFirstAskedFor) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("later.png"));
  // Made before the file exists; a copy made meanwhile shares the lookup to come.
  const QIcon deferred = DeferredThemeIcon(NoThemeIcon, file);
  const QIcon copy = deferred;
  const QImage picture = Picture(40, 30);
  ASSERT_TRUE(picture.save(file, "PNG"));

  EXPECT_EQ(copy.availableSizes(), QList<QSize>{QSize(40, 30)});
  EXPECT_EQ(Pixels(copy, QSize(40, 30), QIcon::Normal), picture);
  EXPECT_EQ(Pixels(deferred, QSize(40, 30), QIcon::Normal), picture);
}

TEST(ProgramIconTest, EmptyWhenThereIsNoIconAtAll) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath(QStringLiteral("missing.png"));
  const QIcon deferred = DeferredThemeIcon(NoThemeIcon, missing);
  EXPECT_EQ(deferred.isNull(), QIcon::fromTheme(NoThemeIcon, QIcon(missing)).isNull());
  EXPECT_TRUE(deferred.availableSizes().isEmpty());
  EXPECT_TRUE(deferred.pixmap(QSize(16, 16), 1.0).isNull());
}

}  // namespace
}  // namespace tq58

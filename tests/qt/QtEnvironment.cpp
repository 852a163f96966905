// One QApplication for the whole test run, on the offscreen platform unless told otherwise,
// with the per-user settings (ours and the file dialog's) kept in a scratch folder. The
// offscreen platform gets two screens: a large one, first, on which every window shows whole,
// and beside it a small netbook screen of 1024x600 (TestScreens.h).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace {

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
#ifdef Q_OS_WIN
    // The platform's options are separated by colons, so the screens' file is named without a
    // drive: in a folder on the current drive (of the programs started from here too).
    settings_ = std::make_unique<QTemporaryDir>(QDir::currentPath() +
                                                QStringLiteral("/tq58_qt_tests-XXXXXX"));
    const QString screens = settings_->filePath(QStringLiteral("screens.json")).mid(2);
#else
    settings_ = std::make_unique<QTemporaryDir>();
    const QString screens = settings_->filePath(QStringLiteral("screens.json"));
#endif
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
      QFile file(screens);
      if (!file.open(QIODevice::WriteOnly)) std::abort();
      file.write(R"({"screens": [
        {"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1080,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "small", "x": 1920, "y": 0, "width": 1024, "height": 600,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      file.close();
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    }
#ifdef TQ58_TEST_FONTDIR
    // Under wine, where no QT_ variable of the build machine reaches the program: the fonts
    // the offscreen platform draws with.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) qputenv("QT_QPA_FONTDIR", TQ58_TEST_FONTDIR);
#endif
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_->path());
    application_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationName(QStringLiteral("TQ58"));
  }
  void TearDown() override {
    application_.reset();
    settings_.reset();
  }

 private:
  int argc_ = 1;
  char name_[16] = "tq58_qt_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QTemporaryDir> settings_;
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

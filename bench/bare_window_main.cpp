// The yardstick of bench/startup.sh: a bare Qt window of the given client size, with the same
// start-up probe as the program. Usage: tq58_bare_window WIDTH HEIGHT

#include <QApplication>
#include <QWidget>

#include "qt/StartupProbe.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList args = QApplication::arguments();
  QWidget window;
  window.setFixedSize(args.value(1, QStringLiteral("640")).toInt(),
                      args.value(2, QStringLiteral("480")).toInt());
  tq58::WatchFirstExpose(window);
  window.show();
  return QApplication::exec();
}

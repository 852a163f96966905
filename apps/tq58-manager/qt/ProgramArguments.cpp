/*
 * Splits the command line into UTF-8 strings, using argv when Windows returns no wide list.
 */
#include "qt/ProgramArguments.h"

#include <QString>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace tq58 {

std::vector<std::string> WindowArguments(int argc, char* argv[]) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(QString::fromWCharArray(wide[i]).toStdString());
    LocalFree(wide);
    return args;
  }
#endif
  // With argc 0 both ends are argv, giving an empty list.
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

}  // namespace tq58

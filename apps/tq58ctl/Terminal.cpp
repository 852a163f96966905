/*
 * Asks the C runtime on Windows, and POSIX isatty elsewhere, whether standard input and output are
 * terminals.
 */
#include "tq58ctl/Terminal.h"

#ifdef _WIN32

#include <io.h>
#include <windows.h>

#include <cstdio>

namespace tq58 {

bool InputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }
bool OutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

void UseUtf8Console() {
  // Output and input have separate code pages, so both are set.
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

}  // namespace tq58

#else

#include <unistd.h>

namespace tq58 {

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void UseUtf8Console() {}

}  // namespace tq58

#endif

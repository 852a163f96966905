// tq58ctl: the window's operations from the command line.

#include <unistd.h>

#include <iostream>

#include "cli/Ctl.h"

int main(int argc, char* argv[]) {
  tq58::CtlEnvironment env{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1};
  try {
    return tq58::RunCtl({argv + 1, argv + argc}, env);
  } catch (const std::exception& e) {
    std::cerr << "tq58ctl: " << e.what() << '\n';
    return tq58::ExitFailed;
  }
}

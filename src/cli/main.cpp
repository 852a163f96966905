// tq58ctl: the window's operations from the command line.

#include <iostream>

#include "cli/Ctl.h"
#include "cli/Terminal.h"

int main(int argc, char* argv[]) {
  tq58::UseUtf8Console();
  tq58::CtlEnvironment env{std::cin, std::cout, std::cerr, tq58::InputIsTerminal()};
  try {
    return tq58::RunCtl({argv + 1, argv + argc}, env);
  } catch (const std::exception& e) {
    std::cerr << "tq58ctl: " << e.what() << '\n';
    return tq58::ExitFailed;
  }
}

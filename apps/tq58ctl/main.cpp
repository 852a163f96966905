// tq58ctl: the window's operations from the command line.

#include <iostream>

#include "session/Platform.h"
#include "tq58ctl/Ctl.h"
#include "tq58ctl/Terminal.h"

int main(int argc, char* argv[]) {
  tq58::UseUtf8Console();
  tq58::CtlEnvironment env{std::cin, std::cout, std::cerr, tq58::InputIsTerminal()};
  env.outputIsTerminal = tq58::OutputIsTerminal();
  try {
    // RunCtl's result becomes the exit code. A std::exception that escapes it is reported in one
    // line on stderr and ends in ExitFailed, not in std::terminate.
    return tq58::RunCtl(tq58::ProgramArguments(argc, argv), env);
  } catch (const std::exception& e) {
    std::cerr << "tq58ctl: " << e.what() << '\n';
    return tq58::ExitFailed;
  }
}

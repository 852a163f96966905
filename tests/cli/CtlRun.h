#pragma once
// Runs tq58ctl in-process, as a script would run it, and keeps what it printed.

#include <sstream>
#include <string>
#include <vector>

#include "tq58ctl/Ctl.h"

namespace tq58 {

struct CtlRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> OutLines() const { return Lines(out); }
  std::vector<std::string> ErrLines() const { return Lines(err); }

 private:
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }
};

// The user's preferences stay out of it.
inline CtlRun Ctl(const std::vector<std::string>& args, const std::string& input = "",
                  bool interactive = false) {
  std::istringstream in(input);
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, interactive, SessionOptions::Preferences::Memory};
  CtlRun run;
  run.status = RunCtl(args, env);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Against the simulated bench, with no time for the line and the pauses.
inline std::vector<std::string> Simulated(std::vector<std::string> args) {
  args.insert(args.begin(), {"--simulate", "--fast"});
  return args;
}

// With the program's own texts: the log lines are the German identifiers as they stand,
// whatever the catalogue makes of them.
inline std::vector<std::string> InGerman(std::vector<std::string> args) {
  args.insert(args.begin(), {"--lang", "de"});
  return args;
}

}  // namespace tq58

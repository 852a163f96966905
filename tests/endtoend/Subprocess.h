#pragma once
// Runs a program as a child process, as a production script runs tq58ctl: its own arguments,
// no shell between, standard input empty (not a terminal), standard output and standard error
// kept apart. On Windows (CreateProcessW) there are no signals, and the console's "\r\n" line
// ends read as "\n".

#include <map>
#include <string>
#include <vector>

namespace tq58::endtoend {

struct Finished {
  // The exit status; a child ended by a signal has none.
  int status = -1;
  int signal = 0;  // the signal that ended it, 0 when it exited
  std::string out, err;
  // Why the child could not be started; empty when it ran.
  std::string startError;

  std::vector<std::string> OutLines() const { return Lines(out); }
  std::vector<std::string> ErrLines() const { return Lines(err); }
  static std::vector<std::string> Lines(const std::string& text);
};

// The variables named in `overrides` replace (or join) those of this process's environment;
// everything else is inherited.
Finished RunProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& overrides);

}  // namespace tq58::endtoend

#pragma once
// A line of the log as the device library reports it: a message identifier and its arguments,
// which each client translates and fills in.

#include <string>
#include <variant>
#include <vector>

#include "tq58/Format.h"
#include "tq58/Gettext.h"

namespace tq58 {

// A message identifier given as an argument of a log line: translated before it is filled in.
struct Msgid {
  std::string text;
};
using LogArg = std::variant<long long, double, std::string, Msgid>;

// One line of the log. A translated line's text is a German message identifier, looked up in
// the client's catalogue and then filled with its arguments; an untranslated one (a separator,
// an adapter library's hint) stands as it is. A line without arguments is never formatted, so
// a '%' in it stays.
struct LogLine {
  std::string text;
  std::vector<LogArg> args;
  bool translated = true;
  // A hint that says nothing new when the log's last line is the same: a client shows it once
  // in a row.
  bool onceInARow = false;

  static LogLine Msg(std::string msgid, std::vector<LogArg> arguments = {}) {
    return {std::move(msgid), std::move(arguments), true};
  }
  static LogLine Plain(std::string text, std::vector<LogArg> arguments = {}) {
    return {std::move(text), std::move(arguments), false};
  }
  bool operator==(const LogLine& other) const;
};

// The line as a client shows it, in the catalogue's language.
std::string Render(const LogLine& line, const Catalogue& catalogue);

}  // namespace tq58

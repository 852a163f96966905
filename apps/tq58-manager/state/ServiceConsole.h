#pragma once
// The service console: the log memo doubles as a hidden console. At every key-down in it the
// whole log text is searched for service keywords, which switch the confirmations and the
// administrator mode (both stored), open the memory editor, or switch the frame trace on
// until the program ends. Nothing in the window points to them.

#include <string>

#include "state/App.h"

namespace tq58 {

// Runs the keyword rules, in their order, over one lower-cased snapshot of text: a rule that
// clears the log does not hide its words from the rules after it.
void ScanConsoleKeywords(App& app, const std::string& text);
// Memo1's key-down: the console over the log as it stood before the key.
void Memo1KeyDown(App& app);

}  // namespace tq58

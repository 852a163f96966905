#pragma once
// The console tq58ctl runs in, as the platform knows it.

namespace tq58 {

// Whether the standard input or output is a terminal (a console window on Windows), not a
// pipe or a file.
bool InputIsTerminal();
bool OutputIsTerminal();

// The program writes UTF-8: on Windows the console is told so (its own code page would show
// umlauts as two other characters); elsewhere the terminal is UTF-8 already and nothing changes.
void UseUtf8Console();

}  // namespace tq58

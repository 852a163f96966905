#pragma once
// The console tq58ctl runs in, as the platform knows it.

#include <string>
#include <vector>

namespace tq58 {

// Whether the standard input or output is a terminal (a console window on Windows), not a
// pipe or a file.
bool InputIsTerminal();
bool OutputIsTerminal();

// The program writes UTF-8: on Windows the console is told so (its own code page would show
// umlauts as two other characters); elsewhere the terminal is UTF-8 already and nothing changes.
void UseUtf8Console();

// The program's arguments after its name, in UTF-8 as the rest of the program takes text. On
// Windows they are taken from the wide command line (main's own are in the system's code page,
// which loses what it cannot show: a file "Prüfung.ini" on a system whose page has no ü);
// elsewhere they are main's own.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

}  // namespace tq58

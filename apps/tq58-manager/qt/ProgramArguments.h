#pragma once
// The program's arguments after its name, as UTF-8 text: on Windows from the wide command
// line (main's argv is in the system's code page there, and a name with umlauts would not
// survive it), elsewhere argv as it stands.

#include <string>
#include <vector>

namespace tq58 {

std::vector<std::string> WindowArguments(int argc, char* argv[]);

}  // namespace tq58

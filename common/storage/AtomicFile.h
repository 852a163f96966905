#pragma once
// A file replaced as a whole or not at all: the new contents go to a temporary file beside
// it, are flushed to the disk, and then take the file's place in one rename. A full disk, a
// failed write or a crash leaves the old file as it was.

#include <string>
#include <string_view>

#include "tq58/Gettext.h"

namespace tq58 {

// True when the file holds the bytes. Otherwise false, the reason in error, the file (or its
// absence) unchanged and no temporary file left behind. An existing file keeps its
// permissions; a link is followed to the file it names. The reason is in the catalogue's
// language, with the system's own words for the cause.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error,
                 const Catalogue& catalogue = BuiltInEnglish());

// A new file that appears whole under its name or not at all, and never in place of another:
// the bytes go to a temporary file beside it, are flushed to the disk, and take the name only
// while no file (of any kind) has it, in one step that two writers, threads or programs,
// cannot both win. Written; Taken when the name was in use (nothing changed); Failed with the
// reason in error (in the catalogue's language). No temporary file is left behind.
enum class NewFile { Written, Taken, Failed };
NewFile CreateNewFile(const std::string& path, std::string_view bytes, std::string& error,
                      const Catalogue& catalogue = BuiltInEnglish());

}  // namespace tq58

#pragma once
// A file replaced as a whole or not at all: the new contents go to a temporary file beside
// it, are flushed to the disk, and then take the file's place in one rename. A full disk, a
// failed write or a crash leaves the old file as it was.

#include <string>
#include <string_view>

namespace tq58 {

// True when the file holds the bytes. Otherwise false, the reason in error, the file (or its
// absence) unchanged and no temporary file left behind. An existing file keeps its
// permissions; a link is followed to the file it names.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace tq58

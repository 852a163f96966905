#pragma once
// Files the user names (settings files, the ID catalogue, message catalogues) are read whole.

#include <optional>
#include <string>

namespace tq58 {

// The file's bytes as they stand; nullopt when it is a folder or cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace tq58

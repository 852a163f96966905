/*
 * Reads a whole file into one string in binary mode, so line endings and byte order marks reach
 * the caller unchanged.
 */
#include "storage/Files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "tq58/Utf8Path.h"

namespace tq58 {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const std::filesystem::path file = PathFromUtf8(path);
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  // The last block comes up short and fails the read, yet gcount still holds its bytes: 10000
  // bytes arrive as 8192, then 1808.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace tq58

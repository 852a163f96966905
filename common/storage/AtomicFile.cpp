#include "storage/AtomicFile.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>

#include "tq58/Format.h"
#include "tq58/Utf8Path.h"

#ifdef _WIN32
#include <windows.h>
// windows.h names its own ReplaceFile (a macro for ReplaceFileA/W); ours is meant here.
#undef ReplaceFile

#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace tq58 {

namespace {

// The file the text names, made absolute; nothing, with the reason in error, when the text
// names no file (empty, a folder's name ending in a separator). With followLink, a symbolic
// link names the file it points to: that file is replaced, and the link stays.
std::optional<std::filesystem::path> TargetFile(const std::string& path, bool followLink,
                                                std::string& error, const Catalogue& catalogue) {
  std::error_code ec;
  std::filesystem::path target = std::filesystem::absolute(PathFromUtf8(path), ec);
  if (ec || !target.has_filename()) {
    error = Format(catalogue.Lookup("%s lässt sich nicht schreiben: kein Dateiname"), {path});
    return std::nullopt;
  }
  if (followLink && std::filesystem::is_symlink(target, ec)) {
    std::filesystem::path real = std::filesystem::canonical(target, ec);
    if (!ec) target = std::move(real);
  }
  return target;
}

}  // namespace

#ifdef _WIN32

// The temporary file is written through a handle, flushed to the disk, and takes the file's
// place with MoveFileExW, which replaces it and returns only once the move is on the disk.
// Names are wide: std::filesystem keeps them so on Windows.
namespace {

namespace fs = std::filesystem;

constexpr int NameAttempts = 100;

// format: an identifier with the path and the system's own reason.
std::string Reason(const Catalogue& catalogue, const char* format, const fs::path& path,
                   DWORD error) {
  return Format(catalogue.Lookup(format),
                {Utf8FromPath(path), std::system_category().message(static_cast<int>(error))});
}

// A name beside the file, not in use yet: created exclusively.
HANDLE CreateTemporary(const fs::path& target, fs::path& name, DWORD& error) {
  std::random_device random;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    name = target.parent_path() /
           (L"." + target.filename().wstring() + L"." + std::to_wstring(random() % 1000000) +
            L".tmp");
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The bytes in a new temporary file beside the target, flushed to the disk and closed; on a
// failure the file is gone again and `error` says why.
bool WriteTemporary(const fs::path& target, std::string_view bytes, fs::path& temporary,
                    std::string& error, const Catalogue& catalogue) {
  DWORD failure = 0;
  const HANDLE file = CreateTemporary(target, temporary, failure);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason(catalogue, MessageId("in %s lässt sich keine Datei anlegen: %s"), target.parent_path(),
                   failure);
    return false;
  }
  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  if (!ok) failure = GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    failure = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temporary.c_str());
    error = Reason(catalogue, MessageId("%s lässt sich nicht schreiben: %s"), target, failure);
  }
  return ok;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error,
                 const Catalogue& catalogue) {
  const std::optional<fs::path> named = TargetFile(path, true, error, catalogue);
  if (!named) return false;
  const fs::path& target = *named;

  fs::path temporary;
  if (!WriteTemporary(target, bytes, temporary, error, catalogue)) return false;
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD failure = GetLastError();
    DeleteFileW(temporary.c_str());
    error = Reason(catalogue, MessageId("%s lässt sich nicht schreiben: %s"), target, failure);
    return false;
  }
  return true;
}

// The file written beside its name first, then moved there without replacing anything: of two
// writers one wins, whole.
NewFile CreateNewFile(const std::string& path, std::string_view bytes, std::string& error,
                      const Catalogue& catalogue) {
  const std::optional<fs::path> named = TargetFile(path, false, error, catalogue);
  if (!named) return NewFile::Failed;
  const fs::path target = *named;
  fs::path temporary;
  if (!WriteTemporary(target, bytes, temporary, error, catalogue)) return NewFile::Failed;
  if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
    return NewFile::Written;
  const DWORD failure = GetLastError();
  DeleteFileW(temporary.c_str());
  if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) return NewFile::Taken;
  error = Reason(catalogue, MessageId("%s lässt sich nicht schreiben: %s"), target, failure);
  return NewFile::Failed;
}

#else

namespace {

namespace fs = std::filesystem;

constexpr int NameAttempts = 100;

// format: an identifier with the path and the system's own reason.
std::string Reason(const Catalogue& catalogue, const char* format, const fs::path& path,
                   int error) {
  return Format(catalogue.Lookup(format), {Utf8FromPath(path), std::string(std::strerror(error))});
}

// A hidden name beside the file, not in use yet: opened exclusively.
int CreateTemporary(const fs::path& target, fs::path& name, int& error) {
  std::random_device random;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    name = target.parent_path() /
           ("." + target.filename().string() + "." + std::to_string(random() % 1000000) + ".tmp");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = errno;
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The bytes in a new temporary file beside `target`, flushed to the disk, with `mode` when
// given (a file we may replace but not chmod keeps ours). False with the reason in error and
// nothing left behind.
bool WriteTemporary(const fs::path& target, std::string_view bytes, const mode_t* mode,
                    fs::path& temporary, std::string& error, const Catalogue& catalogue) {
  int failure = 0;
  const int fd = CreateTemporary(target, temporary, failure);
  if (fd < 0) {
    error = Reason(catalogue, MessageId("in %s lässt sich keine Datei anlegen: %s"), target.parent_path(),
                   failure);
    return false;
  }
  if (mode) (void)::fchmod(fd, *mode & 07777);
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  failure = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    error = Reason(catalogue, MessageId("%s lässt sich nicht schreiben: %s"), target, failure);
  }
  return ok;
}

// The new name reaches the disk with the folder.
void SyncFolder(const fs::path& target) {
  const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error,
                 const Catalogue& catalogue) {
  const std::optional<fs::path> named = TargetFile(path, true, error, catalogue);
  if (!named) return false;
  const fs::path& target = *named;

  struct stat old {};
  const bool keepMode = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  fs::path temporary;
  if (!WriteTemporary(target, bytes, keepMode ? &old.st_mode : nullptr, temporary, error,
                      catalogue))
    return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int failure = errno;
    ::unlink(temporary.c_str());
    error = Reason(catalogue, MessageId("%s lässt sich nicht schreiben: %s"), target, failure);
    return false;
  }
  SyncFolder(target);
  return true;
}

NewFile CreateNewFile(const std::string& path, std::string_view bytes, std::string& error,
                      const Catalogue& catalogue) {
  const std::optional<fs::path> named = TargetFile(path, false, error, catalogue);
  if (!named) return NewFile::Failed;
  const fs::path target = *named;
  fs::path temporary;
  if (!WriteTemporary(target, bytes, nullptr, temporary, error, catalogue)) return NewFile::Failed;
  // A hard link never replaces what has the name: of two writers one wins, whole.
  NewFile result = NewFile::Written;
  bool moved = false;  // the temporary file itself took the name
  int failure = 0;
  if (::link(temporary.c_str(), target.c_str()) != 0) {
    failure = errno;
    if (failure == EEXIST) {
      result = NewFile::Taken;
    } else {
      // A file system without hard links: the name is claimed by an exclusive create first,
      // then the written file takes its place.
      const int claim = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (claim < 0) {
        failure = errno;
        result = failure == EEXIST ? NewFile::Taken : NewFile::Failed;
      } else {
        ::close(claim);
        moved = ::rename(temporary.c_str(), target.c_str()) == 0;
        if (!moved) {
          failure = errno;
          ::unlink(target.c_str());
          result = NewFile::Failed;
        }
      }
    }
  }
  if (!moved) ::unlink(temporary.c_str());
  if (result == NewFile::Failed)
    error = Reason(catalogue, MessageId("%s lässt sich nicht schreiben: %s"), target, failure);
  if (result == NewFile::Written) SyncFolder(target);
  return result;
}

#endif

}  // namespace tq58

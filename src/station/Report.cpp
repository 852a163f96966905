#include "station/Report.h"

#include <cjson/cJSON.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "locale/Utf8Path.h"

namespace tq58 {

namespace {

struct TreeDeleter {
  void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};
struct TextDeleter {
  void operator()(char* text) const { cJSON_free(text); }
};

void AddOptionalNumber(cJSON* object, const char* name, const std::optional<std::uint16_t>& n) {
  if (n)
    cJSON_AddNumberToObject(object, name, *n);
  else
    cJSON_AddNullToObject(object, name);
}

void AddOptionalText(cJSON* object, const char* name, const std::optional<std::string>& text) {
  if (text)
    cJSON_AddStringToObject(object, name, text->c_str());
  else
    cJSON_AddNullToObject(object, name);
}

}  // namespace

namespace {

// The report's file through a descriptor: appended to, read at its last byte, made durable.
#ifdef _WIN32
int OpenForAppend(const std::filesystem::path& p) {
  return ::_wopen(p.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
bool RegularFileSize(int fd, long long& size) {
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFREG) == 0) return false;
  size = st.st_size;
  return true;
}
bool LastByte(const std::filesystem::path& p, long long size, char& last) {
  const int fd = ::_wopen(p.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return false;
  const bool ok = ::_lseeki64(fd, size - 1, SEEK_SET) == size - 1 && ::_read(fd, &last, 1) == 1;
  ::_close(fd);
  return ok;
}
long long WriteSome(int fd, const char* bytes, std::size_t count) {
  return ::_write(fd, bytes, static_cast<unsigned>(count));
}
bool SyncFile(int fd) { return ::_commit(fd) == 0; }
void CloseFile(int fd) { ::_close(fd); }
#else
int OpenForAppend(const std::filesystem::path& p) {
  return ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}
bool RegularFileSize(int fd, long long& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = st.st_size;
  return true;
}
bool LastByte(const std::filesystem::path& p, long long size, char& last) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::pread(fd, &last, 1, size - 1) == 1;
  ::close(fd);
  return ok;
}
long long WriteSome(int fd, const char* bytes, std::size_t count) {
  return ::write(fd, bytes, count);
}
bool SyncFile(int fd) { return ::fsync(fd) == 0; }
void CloseFile(int fd) { ::close(fd); }
#endif

}  // namespace

std::string RecordLine(const DeviceRecord& record) {
  const std::unique_ptr<cJSON, TreeDeleter> root(cJSON_CreateObject());
  cJSON* o = root.get();
  cJSON_AddStringToObject(o, "start", record.start.c_str());
  cJSON_AddStringToObject(o, "end", record.end.c_str());
  cJSON_AddNumberToObject(o, "port", record.port);
  AddOptionalNumber(o, "idBefore", record.idBefore);
  AddOptionalNumber(o, "idAfter", record.idAfter);
  AddOptionalText(o, "firmwareBefore", record.firmwareBefore);
  AddOptionalText(o, "firmwareAfter", record.firmwareAfter);
  cJSON* steps = cJSON_AddArrayToObject(o, "steps");
  for (const StepRecord& step : record.steps) {
    cJSON* s = cJSON_CreateObject();
    cJSON_AddStringToObject(s, "name", step.name.c_str());
    cJSON_AddStringToObject(s, "result", step.result.c_str());
    cJSON_AddStringToObject(s, "reason", step.reason.c_str());
    cJSON_AddNumberToObject(s, "seconds", step.seconds);
    cJSON_AddItemToArray(steps, s);
  }
  AddOptionalText(o, "backup", record.backup);
  cJSON_AddBoolToObject(o, "pass", record.pass);
  cJSON_AddStringToObject(o, "failedStep", record.failedStep.c_str());
  cJSON_AddStringToObject(o, "reason", record.reason.c_str());
  cJSON_AddBoolToObject(o, "interrupted", record.interrupted);
  // Unformatted: a line end inside a text is escaped, so the object is one line.
  const std::unique_ptr<char, TextDeleter> text(cJSON_PrintUnformatted(o));
  return text ? std::string(text.get()) : std::string("{}");
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) CloseFile(fd_);
}

bool ReportFile::isOpen() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return fd_ >= 0;
}

bool ReportFile::Open(const std::filesystem::path& path, std::string& error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) {
    CloseFile(fd_);
    fd_ = -1;
  }
  path_ = path;
  const int fd = OpenForAppend(path);
  if (fd < 0) {
    error = "cannot open " + Utf8FromPath(path) + " for appending: " + std::strerror(errno);
    return false;
  }
  long long size = 0;
  if (!RegularFileSize(fd, size)) {
    error = Utf8FromPath(path) + " is not a file the report can be appended to";
    CloseFile(fd);
    return false;
  }
  // The last byte, read through a descriptor of its own: this one only appends.
  lineOpen_ = false;
  if (size > 0) {
    char last = '\n';
    if (!LastByte(path, size, last)) last = '\n';
    lineOpen_ = last != '\n';
  }
  fd_ = fd;
  return true;
}

bool ReportFile::WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long long written = WriteSome(fd_, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      // A line begun and not ended is ended before the next record.
      if (done > 0) lineOpen_ = true;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  lineOpen_ = false;
  return true;
}

bool ReportFile::Append(const DeviceRecord& record) {
  std::string line = RecordLine(record);
  line += '\n';
  const std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return false;
  if (lineOpen_) {
    // Ends the line a write cut short; that line stays as it is, unparseable on its own.
    line.insert(line.begin(), '\n');
  }
  // One write for the whole line: with O_APPEND it lands at the file's end as one piece.
  if (!WriteAll(line)) return false;
  return SyncFile(fd_);
}

}  // namespace tq58

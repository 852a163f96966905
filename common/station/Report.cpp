/*
 * Turns device records into lines of JSON and back, and appends them to a report file, one object
 * per line. RecordLine and ParseRecordLine are the two directions of one format and must change
 * together: the first writes all keys, the second insists on a few. NewRunId and IsRunId pair up
 * in the same way for the uuid. ReportFile keeps its file open between records; its mutex guards
 * the descriptor and the flag that tells whether the last line still lacks its end. Open must have
 * succeeded before Append can write.
 */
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
#include <random>

#include "tq58/Format.h"
#include "tq58/Utf8Path.h"

namespace tq58 {

namespace {

// cJSON_Delete frees a node together with its children, so only the root is held in a unique_ptr.
// Items added to the tree must not be freed separately.
struct TreeDeleter {
  void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};
// The printed text comes from cJSON's allocator and has to go back through cJSON_free, not delete.
struct TextDeleter {
  void operator()(char* text) const { cJSON_free(text); }
};

// Writes null for an absent value, so the key still appears in the line. ReadOptionalId treats
// null and a missing key alike.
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

void AddOptionalSetup(cJSON* object, const char* name, const std::optional<SetupCells>& cells) {
  if (!cells) {
    cJSON_AddNullToObject(object, name);
    return;
  }
  // One number from 0 to 255 per cell, in cell order. ReadSetup relies on both the order and the
  // count.
  cJSON* array = cJSON_AddArrayToObject(object, name);
  for (const std::uint8_t cell : *cells) cJSON_AddItemToArray(array, cJSON_CreateNumber(cell));
}

// A member read back; false when it is there with the wrong type or value.
bool ReadText(const cJSON* o, const char* name, std::string& into, bool required) {
  // A missing optional member leaves into untouched, so the default of the record stands. A JSON
  // null is a wrong type here, unlike in ReadOptionalText.
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(o, name);
  if (!item) return !required;
  if (!cJSON_IsString(item) || !item->valuestring) return false;
  into = item->valuestring;
  return true;
}

bool ReadOptionalText(const cJSON* o, const char* name, std::optional<std::string>& into) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(o, name);
  if (!item || cJSON_IsNull(item)) return true;
  if (!cJSON_IsString(item) || !item->valuestring) return false;
  into = item->valuestring;
  return true;
}

// A whole number from 0 to max.
bool WholeNumber(const cJSON* item, double max, double& value) {
  // Covers a missing member too, as cJSON_IsNumber is false for a null pointer.
  if (!cJSON_IsNumber(item)) return false;
  value = item->valuedouble;
  // The range is tested before the cast, because converting a double too large for long long is
  // undefined. The cast then drops any fraction: 12.5 becomes 12 and no longer matches. NaN fails
  // the first comparison.
  return value >= 0 && value <= max && value == static_cast<double>(static_cast<long long>(value));
}

bool ReadOptionalId(const cJSON* o, const char* name, std::optional<std::uint16_t>& into) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(o, name);
  if (!item || cJSON_IsNull(item)) return true;
  double value = 0;
  if (!WholeNumber(item, 65535, value)) return false;
  into = static_cast<std::uint16_t>(value);
  return true;
}

bool ReadBool(const cJSON* o, const char* name, bool& into, bool required) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(o, name);
  if (!item) return !required;
  if (!cJSON_IsBool(item)) return false;
  into = cJSON_IsTrue(item);
  return true;
}

bool ReadSetup(const cJSON* o, const char* name, std::optional<SetupCells>& into) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(o, name);
  if (!item || cJSON_IsNull(item)) return true;
  // The exact count has to be checked first: the loop below indexes cells with n and has no bound
  // of its own.
  if (!cJSON_IsArray(item) || cJSON_GetArraySize(item) != static_cast<int>(SetupCells{}.size()))
    return false;
  SetupCells cells{};
  std::size_t n = 0;
  for (const cJSON* cell = item->child; cell; cell = cell->next) {
    double value = 0;
    if (!WholeNumber(cell, 255, value)) return false;
    cells[n++] = static_cast<std::uint8_t>(value);
  }
  into = cells;
  return true;
}

}  // namespace

namespace {

// The report's file through a descriptor: appended to, read at its last byte, made durable.
#ifdef _WIN32
int OpenForAppend(const std::filesystem::path& p) {
  // Binary mode keeps '\n' a single byte, so the line end that Open looks for is the last byte on
  // Windows too.
  return ::_wopen(p.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
bool RegularFileSize(int fd, long long& size) {
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFREG) == 0) return false;
  size = st.st_size;
  return true;
}
// size must be greater than 0, since the byte read is the one at size - 1.
bool LastByte(const std::filesystem::path& p, long long size, char& last) {
  const int fd = ::_wopen(p.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return false;
  const bool ok = ::_lseeki64(fd, size - 1, SEEK_SET) == size - 1 && ::_read(fd, &last, 1) == 1;
  ::_close(fd);
  return ok;
}
// Both versions may take fewer bytes than asked for and return a negative number on failure;
// WriteAll deals with both.
long long WriteSome(int fd, const char* bytes, std::size_t count) {
  return ::_write(fd, bytes, static_cast<unsigned>(count));
}
// Written bytes may still sit in the system's buffers. _commit here and fsync in the other branch
// push them on to the disk.
bool SyncFile(int fd) { return ::_commit(fd) == 0; }
void CloseFile(int fd) { ::_close(fd); }
#else
int OpenForAppend(const std::filesystem::path& p) {
  // The mode 0644 matters only when the file is created, and the process's umask can narrow it.
  // O_CLOEXEC keeps the descriptor out of programs started with exec.
  return ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}
bool RegularFileSize(int fd, long long& size) {
  // Asks the open descriptor and not the path, so the answer is about the very file that will be
  // appended to.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = st.st_size;
  return true;
}
bool LastByte(const std::filesystem::path& p, long long size, char& last) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // pread takes the offset itself, so no seek is needed: with a size of 300 it reads byte 299.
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

// Keys come out in the order they are added. Texts are passed as C strings, so one that contains a
// NUL byte ends there.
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
    // The array takes ownership of s, and root frees it with the rest of the tree.
    cJSON_AddItemToArray(steps, s);
  }
  AddOptionalText(o, "backup", record.backup);
  cJSON_AddBoolToObject(o, "pass", record.pass);
  cJSON_AddStringToObject(o, "failedStep", record.failedStep.c_str());
  cJSON_AddStringToObject(o, "reason", record.reason.c_str());
  cJSON_AddBoolToObject(o, "interrupted", record.interrupted);
  cJSON_AddStringToObject(o, "uuid", record.uuid.c_str());
  cJSON_AddStringToObject(o, "station", record.station.c_str());
  AddOptionalSetup(o, "setupBefore", record.setupBefore);
  AddOptionalSetup(o, "setupAfter", record.setupAfter);
  // Unformatted: a line end inside a text is escaped, so the object is one line.
  const std::unique_ptr<char, TextDeleter> text(cJSON_PrintUnformatted(o));
  // Printing gives null when memory runs out. The line is then {}, which ParseRecordLine refuses
  // because "start" is missing.
  return text ? std::string(text.get()) : std::string("{}");
}

std::optional<DeviceRecord> ParseRecordLine(std::string_view line) {
  // The length is passed along, so line needs no terminating NUL and may be a slice of a larger
  // text. A syntax error gives null, for which cJSON_IsObject is false.
  const std::unique_ptr<cJSON, TreeDeleter> root(cJSON_ParseWithLength(line.data(), line.size()));
  const cJSON* o = root.get();
  if (!cJSON_IsObject(o)) return std::nullopt;
  DeviceRecord r;
  double port = 0;
  const cJSON* portItem = cJSON_GetObjectItemCaseSensitive(o, "port");
  // start, end, port and pass are required. The other members may be missing and keep their
  // defaults, but one with the wrong type refuses the whole line. r is local, so a half-read
  // record never gets out.
  if (!ReadText(o, "start", r.start, true) || !ReadText(o, "end", r.end, true) ||
      !WholeNumber(portItem, 4294967295.0, port) || !ReadOptionalId(o, "idBefore", r.idBefore) ||
      !ReadOptionalId(o, "idAfter", r.idAfter) ||
      !ReadOptionalText(o, "firmwareBefore", r.firmwareBefore) ||
      !ReadOptionalText(o, "firmwareAfter", r.firmwareAfter) ||
      !ReadOptionalText(o, "backup", r.backup) || !ReadBool(o, "pass", r.pass, true) ||
      !ReadText(o, "failedStep", r.failedStep, false) || !ReadText(o, "reason", r.reason, false) ||
      !ReadBool(o, "interrupted", r.interrupted, false) || !ReadText(o, "uuid", r.uuid, false) ||
      !ReadText(o, "station", r.station, false) || !ReadSetup(o, "setupBefore", r.setupBefore) ||
      !ReadSetup(o, "setupAfter", r.setupAfter))
    return std::nullopt;
  // WholeNumber has limited the value to 4294967295, the largest 32-bit number, so the cast loses
  // nothing.
  r.port = static_cast<std::uint32_t>(port);
  // An empty uuid counts as not given; any other text must pass IsRunId.
  if (!r.uuid.empty() && !IsRunId(r.uuid)) return std::nullopt;
  const cJSON* steps = cJSON_GetObjectItemCaseSensitive(o, "steps");
  // Without this member the record simply has no steps, while one malformed step refuses the whole
  // record.
  if (steps) {
    if (!cJSON_IsArray(steps)) return std::nullopt;
    for (const cJSON* s = steps->child; s; s = s->next) {
      if (!cJSON_IsObject(s)) return std::nullopt;
      StepRecord step;
      const cJSON* seconds = cJSON_GetObjectItemCaseSensitive(s, "seconds");
      if (!ReadText(s, "name", step.name, true) || !ReadText(s, "result", step.result, true) ||
          !ReadText(s, "reason", step.reason, false) ||
          (seconds && !cJSON_IsNumber(seconds)))
        return std::nullopt;
      if (seconds) step.seconds = seconds->valuedouble;
      r.steps.push_back(std::move(step));
    }
  }
  return r;
}

std::string NewRunId() {
  // One generator per thread, seeded from the system's source of randomness.
  thread_local std::mt19937_64 generator([] {
    std::random_device device;
    // Several draws are mixed into the generator's large state. A single 32-bit seed would allow
    // only about four billion sequences and make repeated ids more likely.
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }());
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; i += 8) {
    // Two 64-bit draws fill the 16 bytes, lowest byte first: k = 0 takes bits 0 to 7, k = 7 takes
    // bits 56 to 63.
    const std::uint64_t n = generator();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<std::uint8_t>(n >> (8 * k));
  }
  // Only the upper four bits are replaced: 0xAB becomes 0x4B, so the third group of the text
  // starts with 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Only the upper two bits are replaced: 0xFF becomes 0xBF, so the fourth group starts with 8, 9,
  // a or b.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC's variant
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Hyphens go in after 8, 12, 16 and 20 digits. They land at positions 8, 13, 18 and 23 of the
    // 36 characters, the ones IsRunId checks.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 0x0F];
  }
  return text;
}

// Tests the shape only. The version and variant bits are not looked at, and capital hex digits
// pass although NewRunId writes small ones.
bool IsRunId(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// Takes no lock, so no other thread may still be using the object.
ReportFile::~ReportFile() {
  if (fd_ >= 0) CloseFile(fd_);
}

bool ReportFile::isOpen() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return fd_ >= 0;
}

bool ReportFile::Open(const std::filesystem::path& path, std::string& error,
                      const Catalogue& catalogue) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The old file is closed before the new path is tried. If Open then fails, the report stays
  // closed and Append returns false until a later Open succeeds.
  if (fd_ >= 0) {
    CloseFile(fd_);
    fd_ = -1;
  }
  path_ = path;
  const int fd = OpenForAppend(path);
  if (fd < 0) {
    error = Format(catalogue.Lookup("%s lässt sich nicht zum Anhängen öffnen: %s"),
                   {Utf8FromPath(path), std::string(std::strerror(errno))});
    return false;
  }
  long long size = 0;
  if (!RegularFileSize(fd, size)) {
    error = Format(catalogue.Lookup("%s ist keine Datei, an die der Bericht angehängt werden kann"),
                   {Utf8FromPath(path)});
    // fd is not in fd_ yet, so the destructor would not close it; this way out has to.
    CloseFile(fd);
    return false;
  }
  // The last byte, read through a descriptor of its own: this one only appends.
  lineOpen_ = false;
  // An empty file has no line to end. If the last byte cannot be read, the line counts as ended
  // and the next record gets no extra line end.
  if (size > 0) {
    char last = '\n';
    if (!LastByte(path, size, last)) last = '\n';
    lineOpen_ = last != '\n';
  }
  // Set only after the checks, so a descriptor in fd_ belongs to a regular file opened for
  // appending.
  fd_ = fd;
  return true;
}

// Needs mutex_ held and fd_ open. It repeats because a write may stop short: if 120 of 300 bytes
// are taken, the next call starts at offset 120 with 180 left.
bool ReportFile::WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long long written = WriteSome(fd_, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      // A signal came before any byte of this piece was written, so the same piece is tried again.
      if (errno == EINTR) continue;
      // A line begun and not ended is ended before the next record.
      if (done > 0) lineOpen_ = true;
      // If nothing was written, lineOpen_ keeps its value, and a line end still owed is added next
      // time.
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  lineOpen_ = false;
  return true;
}

bool ReportFile::Append(const DeviceRecord& record) {
  // Rendered before the lock is taken, so other threads wait only for the write and the sync.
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
  // False does not mean the file is unchanged. When only the sync fails, the whole line has
  // already been written, and appending the same record again would put it in the report twice.
  return SyncFile(fd_);
}

}  // namespace tq58

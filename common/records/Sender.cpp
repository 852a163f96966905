/*
 * Delivers the lines of a growing spool file to a sink from a background thread and remembers the
 * byte offset reached. Start loads the offset and launches Run, which makes one SendAvailable pass
 * whenever Notify or Finish wakes it, or a pause ends while the sink is away. The mutex guards the
 * flags and the sent count; offset_ and line_ have no lock, because Start sets them before the
 * thread exists and Finish reads the offset after joining it.
 */
#include "records/Sender.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tq58/Utf8Path.h"
#include "storage/AtomicFile.h"

namespace tq58 {

namespace {

// A missing file, or one that does not begin with a number, counts as offset 0: the whole spool is
// sent again.
std::uint64_t ReadOffset(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::uint64_t offset = 0;
  if (!(in >> offset)) return 0;
  return offset;
}

// The spool's bytes from `from` on; empty when it cannot be read.
std::string ReadFrom(const std::filesystem::path& spool, std::uint64_t from) {
  std::ifstream in(spool, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Also keeps the unsigned subtraction below from wrapping when the spool is shorter than the
  // offset.
  if (size < 0 || static_cast<std::uint64_t>(size) <= from) return {};
  in.seekg(static_cast<std::streamoff>(from));
  std::string bytes(static_cast<std::size_t>(static_cast<std::uint64_t>(size) - from), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cuts off what a short read did not fill, so that no zero bytes pass for spool text.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

std::uintmax_t SizeOf(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

}  // namespace

std::filesystem::path RecordSender::OffsetFile(const std::filesystem::path& spool) {
  std::filesystem::path file = spool;
  file += ".sent";
  return file;
}

RecordSender::RecordSender(RecordSink& sink, std::filesystem::path spool, Clock& clock,
                           SenderEvents events, Millis realRest)
    : sink_(sink), spool_(std::move(spool)), clock_(clock), events_(std::move(events)),
      realRest_(realRest) {}

RecordSender::~RecordSender() {
  // Destroying a std::thread that is still joinable would terminate the program.
  if (thread_.joinable()) Finish();
}

void RecordSender::Start(Millis now) {
  offset_ = ReadOffset(OffsetFile(spool_));
  // A spool shorter than the offset is another file than the one it was kept for: all of it.
  if (offset_ > SizeOf(spool_)) offset_ = 0;
  // Counts the lines already confirmed, so that messages give line numbers of the whole file: with
  // three lines before the offset, the next one is number 4.
  if (offset_ > 0) {
    std::ifstream in(spool_, std::ios::binary);
    std::string head(static_cast<std::size_t>(offset_), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    line_ = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
  }
  thread_ = std::thread([this, now] { Run(now); });
}

// Several calls during one pass merge into a single further pass, which is enough because a pass
// reads to the spool's end.
void RecordSender::Notify() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
  }
  signal_.notify_all();
}

std::size_t RecordSender::sent() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::size_t RecordSender::Finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
    pending_ = true;
  }
  signal_.notify_all();
  // The join must come before Unsent, which reads offset_ without the lock.
  if (thread_.joinable()) thread_.join();
  return Unsent();
}

std::size_t RecordSender::Unsent() const {
  const std::string rest = ReadFrom(spool_, offset_);
  return static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n'));
}

bool RecordSender::SendAvailable(std::string& error) {
  const std::string bytes = ReadFrom(spool_, offset_);
  std::size_t at = 0;
  bool reached = true;
  std::uint64_t confirmed = offset_;
  // Only lines ended by a newline are taken. With offset_ 100 and the bytes "abc\ndef", confirmed
  // becomes 104 and "def" waits for a later pass.
  for (std::size_t end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string_view line(bytes.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t number = line_ + 1;
    if (!line.empty()) {
      const std::optional<DeviceRecord> record = ParseRecordLine(line);
      if (!record || record->uuid.empty()) {
        if (events_.passedOver) events_.passedOver(number, "not a record with a run ID");
      } else {
        std::string why;
        const RecordSink::Sent sent = sink_.Send(*record, why);
        if (sent == RecordSink::Sent::Unreachable) {
          error = why;
          reached = false;
          break;
        }
        if (sent == RecordSink::Sent::Refused) {
          if (events_.passedOver) events_.passedOver(number, why);
        } else {
          const std::lock_guard<std::mutex> lock(mutex_);
          ++sent_;
        }
      }
    }
    // Reached for stored, refused, blank and unparsable lines alike, so none of them holds up the
    // rest. An unreachable sink breaks out earlier, and its record is the first of the next pass.
    line_ = number;
    confirmed = offset_ + end + 1;
  }
  if (confirmed != offset_) {
    offset_ = confirmed;
    // Kept after the records are stored: lost, it makes the next start send them again, which
    // stores nothing twice.
    std::string ignored;
    ReplaceFile(Utf8FromPath(OffsetFile(spool_)), std::to_string(offset_) + "\n", ignored);
  }
  return reached;
}

void RecordSender::Run(Millis now) {
  const ClockThread time(clock_, now);
  bool away = false;
  Millis pause = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    signal_.wait(lock, [this] { return pending_ || finishing_; });
    // Cleared before the spool is read, so a Notify that arrives during the pass causes another
    // one.
    pending_ = false;
    // Taken before the pass: if Finish is called while a pass runs, the loop goes round once more
    // and still makes its last try.
    const bool last = finishing_;
    // The sink and the events are called without the mutex, so Notify and sent() do not wait for a
    // slow send.
    lock.unlock();
    std::string error;
    const bool reached = SendAvailable(error);
    if (reached && away) {
      away = false;
      if (events_.back) events_.back();
    }
    if (!reached && !away) {
      away = true;
      if (events_.away) events_.away(error);
    }
    lock.lock();
    if (last) break;
    if (reached) {
      pause = 0;
      continue;
    }
    // Away: the next try after a pause on the session's clock, a longer one each time. The
    // end of the shift does not wait for it.
    pause = pause == 0 ? FirstPause : std::min(pause * 2, LongestPause);
    signal_.wait_for(lock, std::chrono::milliseconds(realRest_), [this] { return finishing_; });
    const Millis due = clock_.Now() + pause;
    while (!finishing_ && clock_.Now() < due) {
      lock.unlock();
      // Sleeps at most 100 ms of clock time with the lock released, so that Finish is noticed
      // before a long pause is over.
      clock_.SleepUntil(std::min(due, clock_.Now() + 100));
      lock.lock();
    }
    // Makes the next wait return at once, so the retry needs no new record.
    pending_ = true;
  }
  done_ = true;
}

}  // namespace tq58

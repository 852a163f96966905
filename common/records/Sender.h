#pragma once
// The station's sender: on a thread of its own it sends the spool's records (the report file,
// written and synchronised before anything is sent) to their sink, in the spool's order, and
// keeps beside the spool how far the sink has confirmed them ("<spool>.sent", a byte offset),
// so that a station started again sends what an earlier one left unsent. A record sent twice
// (the offset not kept after a send) is stored once, by its run ID.
//
// When the sink cannot be reached the sender says so once, and tries again after pauses on the
// session's clock that grow from FirstPause to LongestPause; when it is back it says so and
// sends everything.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tq58/Clock.h"
#include "station/Report.h"

namespace tq58 {

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  enum class Sent { Stored, Refused, Unreachable };
  virtual Sent Send(const DeviceRecord& record, std::string& error) = 0;
};

struct SenderEvents {
  // The sink could not be reached: said once until it is back.
  std::function<void(const std::string& error)> away;
  // The sink took records again after being away.
  std::function<void()> back;
  // A record the sink refused, or a line of the spool that is no record with a run ID: it
  // stays in the spool and is passed over.
  std::function<void(std::size_t line, const std::string& error)> passedOver;
};

class RecordSender {
 public:
  static constexpr Millis FirstPause = 1000;
  static constexpr Millis LongestPause = 60000;

  // realRest: the least real time between two tries while the sink is away, so that on
  // virtual time the tries do not take the processor.
  RecordSender(RecordSink& sink, std::filesystem::path spool, Clock& clock, SenderEvents events,
               Millis realRest = 50);
  ~RecordSender();
  RecordSender(const RecordSender&) = delete;
  RecordSender& operator=(const RecordSender&) = delete;

  // Starts the thread, which sends what the spool holds unconfirmed, its time on the clock from
  // `now`.
  void Start(Millis now);
  // A record was appended to the spool.
  void Notify();
  // One last try without waiting for a pause, then the thread ends. The number of the spool's
  // records left unsent.
  std::size_t Finish();

  // Records sent (confirmed by the sink) since Start.
  std::size_t sent() const;

  static std::filesystem::path OffsetFile(const std::filesystem::path& spool);

 private:
  void Run(Millis now);
  // Sends the complete lines after the confirmed offset; false when the sink was unreachable
  // (error says why).
  bool SendAvailable(std::string& error);
  std::size_t Unsent() const;

  RecordSink& sink_;
  const std::filesystem::path spool_;
  Clock& clock_;
  const SenderEvents events_;
  const Millis realRest_;

  mutable std::mutex mutex_;
  std::condition_variable signal_;
  bool pending_ = true, finishing_ = false, done_ = false;
  std::uint64_t offset_ = 0;
  std::size_t line_ = 0;  // lines before the offset, for messages
  std::size_t sent_ = 0;
  std::thread thread_;
};

}  // namespace tq58

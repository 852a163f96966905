// The station's sender: the spool's records to their sink in order, once, with growing pauses
// on the session's clock while the sink is away, and what a sender before it confirmed kept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "tq58/Clock.h"
#include "records/Sender.h"
#include "station/Report.h"
#include "support/TempDir.h"

namespace tq58::test {
namespace {

// Takes records, or is away for its first `away` tries; refuses the runs named.
class FakeSink final : public RecordSink {
 public:
  FakeSink(Clock& clock, int away) : clock_(clock), away_(away) {}
  Sent Send(const DeviceRecord& record, std::string& error) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    tries.push_back(clock_.Now());
    if (away_ < 0 || away_ > 0) {
      if (away_ > 0) --away_;
      error = "no route to the database";
      return Sent::Unreachable;
    }
    if (refuse.count(record.uuid)) {
      error = "refused";
      return Sent::Refused;
    }
    stored.push_back(record.uuid);
    signal_.notify_all();
    return Sent::Stored;
  }
  // Waits (for events, not for a time: the bound only keeps a broken sender from hanging the
  // test) until n records are stored.
  bool WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return signal_.wait_for(lock, std::chrono::seconds(60), [&] { return stored.size() >= n; });
  }

  std::vector<Millis> tries;
  std::vector<std::string> stored;
  std::set<std::string> refuse;

 private:
  Clock& clock_;
  int away_;  // negative: always
  std::mutex mutex_;
  std::condition_variable signal_;
};

struct Spool {
  Spool() : path(folder.File("spool.jsonl")) {
    std::string error;
    EXPECT_TRUE(file.Open(path, error)) << error;
  }
  std::string Add() {
    DeviceRecord r;
    r.uuid = NewRunId();
    r.start = r.end = "2024-03-05T14:07:09.250Z";
    EXPECT_TRUE(file.Append(r));
    uuids.push_back(r.uuid);
    return r.uuid;
  }
  void AddLine(const std::string& line) {
    std::ofstream(path, std::ios::app) << line << "\n";
  }
  TempDir folder;
  std::string path;
  ReportFile file;
  std::vector<std::string> uuids;
};

struct Said {
  int away = 0, back = 0;
  std::vector<std::size_t> passedOver;
  SenderEvents Events() {
    return {[this](const std::string&) { ++away; }, [this] { ++back; },
            [this](std::size_t line, const std::string&) { passedOver.push_back(line); }};
  }
};

TEST(RecordSenderTest, AwayItSaysSoOnceAndTriesAgainAfterGrowingPausesThenSendsAllInOrder) {
  VirtualClock clock{5000};
  Spool spool;
  for (int n = 0; n < 3; ++n) spool.Add();
  FakeSink sink(clock, 8);
  Said said;
  RecordSender sender(sink, spool.path, clock, said.Events(), 0);
  sender.Start(5000);
  ASSERT_TRUE(sink.WaitFor(3));
  EXPECT_EQ(sender.Finish(), 0u);
  // Eight tries that failed, each after a pause twice the one before, up to a minute; the
  // ninth sends all three.
  std::vector<Millis> pauses;
  for (std::size_t n = 1; n < 9; ++n) pauses.push_back(sink.tries[n] - sink.tries[n - 1]);
  EXPECT_EQ(sink.tries.front(), 5000);
  EXPECT_THAT(pauses, ::testing::ElementsAre(1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000));
  EXPECT_EQ(sink.stored, spool.uuids);
  EXPECT_EQ(said.away, 1);
  EXPECT_EQ(said.back, 1);
  EXPECT_EQ(sender.sent(), 3u);
  // The station's own time stood still meanwhile.
  EXPECT_EQ(clock.MainNow(), 5000);
}

TEST(RecordSenderTest, ASenderStartedAgainSendsOnlyWhatTheOneBeforeLeftUnsent) {
  VirtualClock clock;
  Spool spool;
  spool.Add();
  spool.Add();
  {
    FakeSink sink(clock, 0);
    RecordSender sender(sink, spool.path, clock, {}, 0);
    sender.Start(0);
    ASSERT_TRUE(sink.WaitFor(2));
    EXPECT_EQ(sender.Finish(), 0u);
  }
  // Then a shift without the sink: its records stay, counted.
  spool.Add();
  {
    FakeSink sink(clock, -1);
    Said said;
    RecordSender sender(sink, spool.path, clock, said.Events(), 0);
    sender.Start(0);
    spool.Add();
    sender.Notify();
    EXPECT_EQ(sender.Finish(), 2u);
    EXPECT_EQ(said.away, 1);
    EXPECT_TRUE(sink.stored.empty());
  }
  FakeSink sink(clock, 0);
  RecordSender sender(sink, spool.path, clock, {}, 0);
  sender.Start(0);
  ASSERT_TRUE(sink.WaitFor(2));
  EXPECT_EQ(sender.Finish(), 0u);
  EXPECT_EQ(sink.stored, std::vector<std::string>(spool.uuids.begin() + 2, spool.uuids.end()));
  std::ifstream offset(RecordSender::OffsetFile(spool.path));
  std::uintmax_t confirmed = 0;
  offset >> confirmed;
  EXPECT_EQ(confirmed, std::filesystem::file_size(spool.path));
}

TEST(RecordSenderTest, ALineThatIsNoRecordOrARefusedRecordIsPassedOverAndTheRestGoesOn) {
  VirtualClock clock;
  Spool spool;
  spool.Add();
  spool.AddLine("{\"start\":\"cut sh");
  spool.AddLine(R"({"start":"a","end":"b","port":1,"pass":true})");  // no run ID
  const std::string refused = spool.Add();
  spool.Add();
  FakeSink sink(clock, 0);
  sink.refuse.insert(refused);
  Said said;
  RecordSender sender(sink, spool.path, clock, said.Events(), 0);
  sender.Start(0);
  ASSERT_TRUE(sink.WaitFor(2));
  EXPECT_EQ(sender.Finish(), 0u);
  EXPECT_EQ(sink.stored, (std::vector<std::string>{spool.uuids[0], spool.uuids[2]}));
  EXPECT_EQ(said.passedOver, (std::vector<std::size_t>{2, 3, 4}));
  EXPECT_EQ(said.away, 0);
}

}  // namespace
}  // namespace tq58::test

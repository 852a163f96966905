// The device library used alone, as another program would use it: a Device over the simulated
// bench on the virtual clock, an observer that records what it is told, a policy that answers.
// No App, no window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"
#include "tq58/Connection.h"
#include "tq58/Continuous.h"
#include "tq58/Device.h"
#include "tq58/Ports.h"
#include "tq58/Transfer.h"

namespace tq58 {
namespace {

using ::testing::ElementsAre;

// Every event as one line: "begin connect", "log Mit Gerät verbunden. ID: %d 4660", ...
class Recorder final : public DeviceObserver {
 public:
  // Logs, begins, ends, locks and read-outs share one sequence, so a test can check the order
  // between different kinds of callback.
  std::vector<std::string> events;
  // The same log lines again with their arguments; `events` keeps only the message text, its
  // placeholders unfilled.
  std::vector<LogLine> lines;
  std::vector<std::pair<int, int>> progress;

  void OnLog(const LogLine& line) override {
    lines.push_back(line);
    events.push_back("log " + line.text);
  }
  void OnBegin(Operation o) override { events.push_back(std::string("begin ") + OperationName(o)); }
  void OnEnd(Operation o) override { events.push_back(std::string("end ") + OperationName(o)); }
  void OnLock(bool locked) override { events.push_back(locked ? "lock" : "unlock"); }
  // Progress stays out of `events`, so a long transfer does not swell the sequence the tests
  // compare.
  void OnProgress(Operation, int done, int total) override { progress.emplace_back(done, total); }
  void OnReadOut(const Result<ReadOutData>& r, const ReadOutOptions&) override {
    events.push_back(r.ok() ? "read-out ok" : "read-out failed");
  }
  // The operations' begins and ends only.
  std::vector<std::string> Nesting() const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.rfind("begin ", 0) == 0 || e.rfind("end ", 0) == 0) out.push_back(e);
    return out;
  }
};

// Gives one fixed answer to whatever is asked and notes the kind first, so refused questions are
// recorded too.
class Answer final : public QuestionPolicy {
 public:
  explicit Answer(bool yes) : yes_(yes) {}
  std::vector<Question::Kind> asked;
  bool Ask(const Question& q) override {
    asked.push_back(q.kind);
    return yes_;
  }

 private:
  bool yes_;
};

class LibraryDeviceTest : public ::testing::Test {
 protected:
  LibraryDeviceTest() { device.Subscribe(recorder); }
  // The port is closed in the destructor body, while bench, clock and recorder still exist;
  // members are destroyed only afterwards, in reverse order of declaration.
  ~LibraryDeviceTest() override { device.ClosePort(); }
  SimDevice& Sim() { return *bench->FindDevice(1); }
  // Has to return void because of the ASSERT. A text that does not parse ends only this helper:
  // the failure is recorded, no fault is applied, and the calling test goes on.
  void Fault(const char* text) {
    std::string error;
    const std::optional<SimFault> fault = ParseSimFault(text, error);
    ASSERT_TRUE(fault) << error;
    ApplySimFaults(*bench, {*fault});
  }
  // Reads the 32 cells straight from the simulated device, not through the `Device` under test, so
  // it is independent evidence of what the hardware holds. The result is a copy: call it again
  // after a write to see the change.
  SetupCells SimSetup() {
    SetupCells cells{};
    for (int n = 0; n < 32; ++n) cells[static_cast<std::size_t>(n)] = Sim().Cell(n);
    return cells;
  }

  // The order of these members matters: the bench is built on the clock, and the device on both.
  // The recorder is subscribed in the constructor body, once all four exist.
  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  Device device{*bench, clock};
  Recorder recorder;
};

TEST_F(LibraryDeviceTest, ConnectReturnsTheIdTheVersionAndTheReadOutTyped) {
  const Result<Connection> connected = Connect(device);
  ASSERT_TRUE(connected.ok());
  EXPECT_EQ(connected->deviceId, Sim().Id());
  ASSERT_TRUE(connected->version);
  EXPECT_EQ(connected->version->firmware, 13);
  EXPECT_TRUE(connected->version->compatible());
  ASSERT_TRUE(connected->readOut);
  EXPECT_EQ(connected->readOut->setup, SimSetup());
  EXPECT_EQ(connected->readOut->live.DeviceId, Sim().Id());
  // What the device told us stays with it.
  EXPECT_TRUE(device.ReadOutOfSelectedDevice());
  EXPECT_EQ(device.lastReadOut.cells, SimSetup());

  // The version query and the read-out run inside the connect, the device locked only while it
  // restarts; the log lines are message identifiers with their arguments.
  EXPECT_THAT(recorder.Nesting(), ElementsAre("begin connect", "begin version", "end version",
                                              "begin read-out", "end read-out", "end connect"));
  ASSERT_GE(recorder.lines.size(), 1u);
  const LogLine& first = recorder.lines.front();
  EXPECT_EQ(first.text, "Mit Gerät verbunden. ID: %d");
  ASSERT_EQ(first.args.size(), 1u);
  // `std::get` throws if the argument is held as another type, so this also pins the id as a `long
  // long`.
  EXPECT_EQ(std::get<long long>(first.args[0]), Sim().Id());
  Catalogue english;
  english.UseLanguage("en");
  EXPECT_EQ(Render(first, english), "Connected with device. ID: " + std::to_string(Sim().Id()));
  // A missing event fails here too: without "lock" the first comparison starts from `end()`, and
  // without "unlock" the second one does. The log text itself was already found above, in the
  // first line.
  const auto lock = std::find(recorder.events.begin(), recorder.events.end(), "lock");
  const auto unlock = std::find(recorder.events.begin(), recorder.events.end(), "unlock");
  EXPECT_LT(lock, unlock);
  EXPECT_LT(unlock, std::find(recorder.events.begin(), recorder.events.end(),
                              "log Mit Gerät verbunden. ID: %d"));
}

TEST_F(LibraryDeviceTest, FailuresAreValuesWithTheirKind) {
  struct Row {
    const char* fault;  // none: an adapter that is not there
    Failure::Kind kind;
    bool logged;
    bool learnedId;  // the device answered the connect frame before the failure
  };
  // The last row gets furthest: the connect frame and the version query succeed and only the
  // read-out fails, so it alone leaves something learned.
  for (const Row& row : {Row{nullptr, Failure::Kind::NoAdapter, false, false},
                         Row{"silent", Failure::Kind::NoAnswer, true, false},
                         Row{"bad-checksum", Failure::Kind::WrongAnswer, true, false},
                         Row{"bad-readout=3", Failure::Kind::BadChecksum, true, true}}) {
    // Each row builds its own clock, bench and device, so a fault or a selected port cannot carry
    // over into the next row. The fixture's `Fault` would act on the wrong bench here.
    VirtualClock c;
    std::unique_ptr<SimBench> b = MakeSimulatedBench(c);
    Device d{*b, c};
    if (row.fault) {
      std::string error;
      ApplySimFaults(*b, {*ParseSimFault(row.fault, error)});
    } else {
      d.SelectPort(9);
    }
    const Result<Connection> connected = Connect(d);
    SCOPED_TRACE(row.fault ? row.fault : "no adapter");
    ASSERT_FALSE(connected.ok());
    EXPECT_EQ(connected.failure().kind, row.kind);
    EXPECT_EQ(connected.failure().logged, row.logged);
    // A failed result can still carry the part that succeeded; the pointer is null when there is
    // none, as in the first three rows.
    const Connection* learned = connected.learned();
    EXPECT_EQ(learned != nullptr, row.learnedId);
    if (learned) {
      // What the connect frame and the version query told, as the device holds it.
      ASSERT_TRUE(d.version());
      EXPECT_EQ(learned->deviceId, d.version()->deviceId);
      ASSERT_TRUE(learned->version);
      EXPECT_EQ(learned->version->firmware, d.version()->firmware);
      EXPECT_FALSE(learned->readOut);
    }
    d.ClosePort();
  }
}

TEST_F(LibraryDeviceTest, EveryObserverIsToldAndOneLeavingLeavesTheOthers) {
  ASSERT_TRUE(Connect(device, {.readAll = false}).ok());
  // Drops what the connect recorded, so both recorders start empty and can be compared whole.
  recorder.events.clear();
  Recorder second;
  device.Subscribe(second);
  device.Subscribe(second);  // once is enough
  ASSERT_TRUE(QueryVersion(device).ok());
  // Were the double subscription counted twice, `second` would hold each event twice and the lists
  // would differ.
  EXPECT_EQ(second.events, recorder.events);
  device.Unsubscribe(second);
  ASSERT_TRUE(QueryVersion(device).ok());
  EXPECT_GT(recorder.events.size(), second.events.size());
  // Still the one pair from the first query; the query after `Unsubscribe` added nothing.
  EXPECT_THAT(second.Nesting(), ElementsAre("begin version", "end version"));
}

TEST_F(LibraryDeviceTest, ATransferAsksWritesWithProgressAndVerifies) {
  ASSERT_TRUE(Connect(device).ok());
  SetupCells planned = SimSetup();
  // Picks a value sure to differ from the one held: 70 becomes 71, anything else becomes 70. An
  // unchanged setup could not show whether the transfer wrote.
  planned[4] = static_cast<std::uint8_t>(planned[4] == 70 ? 71 : 70);  // W1Max

  Answer no(false);
  device.SetQuestionPolicy(&no);
  const Result<Transferred> refused = Transfer(device, planned);
  EXPECT_TRUE(refused.refused());
  EXPECT_NE(SimSetup(), planned);
  // Also shows that the connect's read-out reported no progress, so every entry counted below
  // comes from the accepted transfer.
  EXPECT_TRUE(recorder.progress.empty());

  Answer yes(true);
  device.SetQuestionPolicy(&yes);
  const Result<Transferred> sent = Transfer(device, planned);
  ASSERT_TRUE(sent.ok());
  EXPECT_EQ(sent->attempts, 1);
  EXPECT_EQ(SimSetup(), planned);
  EXPECT_THAT(yes.asked, ElementsAre(Question::Kind::Transfer));
  // 0 of 32 as the block starts to go out, then cell by cell.
  ASSERT_EQ(recorder.progress.size(), 33u);
  for (int i = 0; i <= 32; ++i)
    EXPECT_EQ(recorder.progress[static_cast<std::size_t>(i)], std::make_pair(i, 32));
}

// The read-back stops comparing at the first difference; the failure names every cell that
// differed with both values, below its line and without logging them.
TEST_F(LibraryDeviceTest, AMismatchNamesEveryCellThatDifferedWithBothValues) {
  // Set before the connect, and both stay in force: the second call adds to the first.
  Fault("stuck-cell=5");
  Fault("stuck-cell=20");
  ASSERT_TRUE(Connect(device).ok());
  const SetupCells held = SimSetup();
  SetupCells planned = held;
  // Three cells change but only two are stuck. Cell 3 takes its new value and must not be
  // reported; 5 and 20 keep the old one. The cast wraps 255 to 0, which still differs.
  for (const std::size_t n : {std::size_t{3}, std::size_t{5}, std::size_t{20}})
    planned[n] = static_cast<std::uint8_t>(planned[n] + 1);
  Answer yes(true);
  device.SetQuestionPolicy(&yes);
  // From here on the list holds only what the transfers log, which the checks on its last line and
  // on every line rely on.
  recorder.lines.clear();

  const Result<Transferred> sent = Transfer(device, planned);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.failure().kind, Failure::Kind::Mismatch);
  const Transferred* learned = sent.learned();
  ASSERT_TRUE(learned);
  std::vector<std::tuple<int, int, int>> found;
  for (const CellMismatch& m : learned->mismatches) found.emplace_back(m.cell, m.sent, m.read);
  EXPECT_THAT(found, ElementsAre(std::make_tuple(5, planned[5], held[5]),
                                 std::make_tuple(20, planned[20], held[20])));
  ASSERT_EQ(sent.failure().detail.size(), 2u);
  Catalogue english;
  english.UseLanguage("en");
  EXPECT_EQ(Render(sent.failure().detail[1], english),
            "Cell 20: sent " + std::to_string(planned[20]) + ", read back " + std::to_string(held[20]));
  // The window's log ends with the failure's one line.
  ASSERT_FALSE(recorder.lines.empty());
  EXPECT_EQ(recorder.lines.back().text, "Fehler beim Übertragen der Einstellungen!");
  // Compares unfilled message texts, so the cell numbers play no part.
  for (const LogLine& line : recorder.lines) EXPECT_NE(line.text, sent.failure().detail[0].text);

  // A read-back that fails names nothing.
  Fault("silent");
  const Result<Transferred> unread = Transfer(device, planned);
  ASSERT_FALSE(unread.ok());
  EXPECT_EQ(unread.failure().kind, Failure::Kind::ReadBackFailed);
  EXPECT_FALSE(unread.learned());
  EXPECT_TRUE(unread.failure().detail.empty());
}

TEST_F(LibraryDeviceTest, AWriteWhoseBackupFailsAsksThePolicyOrIsRefused) {
  ASSERT_TRUE(Connect(device).ok());
  std::vector<std::uint16_t> kept;
  // Set after the connect, so `kept` counts only the backups tried by transfers. It notes the
  // device id, then reports failure with a reason.
  device.backup = [&](std::uint16_t id, const SetupCells&) {
    kept.push_back(id);
    return BackupResult{false, "disk full"};
  };
  SetupCells planned = SimSetup();
  planned[3] = static_cast<std::uint8_t>(planned[3] + 1);
  const SetupCells before = SimSetup();

  Answer yesToTheTransferOnly(true);
  // Answers yes to everything. Under `Refuse` the question about the missing backup is never put,
  // so this yes cannot let the write through.
  device.SetQuestionPolicy(&yesToTheTransferOnly);
  device.withoutBackup = WithoutBackup::Refuse;
  const Result<Transferred> refused = Transfer(device, planned);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().kind, Failure::Kind::NotBackedUp);
  EXPECT_EQ(SimSetup(), before);  // nothing written
  EXPECT_THAT(kept, ElementsAre(Sim().Id()));

  device.withoutBackup = WithoutBackup::Ask;
  const Result<Transferred> written = Transfer(device, planned);
  ASSERT_TRUE(written.ok());
  // The list spans both transfers: the first entry is from the refused one, the other two from the
  // second, where the transfer is confirmed before the missing backup comes up.
  EXPECT_THAT(yesToTheTransferOnly.asked,
              ElementsAre(Question::Kind::Transfer, Question::Kind::Transfer,
                          Question::Kind::WithoutBackup));
  EXPECT_EQ(SimSetup(), planned);
}

TEST_F(LibraryDeviceTest, WhatComesAndGoesOnTheBusIsReturnedAndSaid) {
  Fault("plug-after=3000");
  Fault("unplug-after=6000@2");
  // Polled before either change is due, so the bus as it stands at the start counts as no event.
  EXPECT_TRUE(PollBus(device).empty());
  // 7000 lies past both 3000 and 6000, so a single poll has to return both changes, in the order
  // they happened.
  clock.SleepUntil(clock.Now() + 7000);
  const std::vector<BusEvent> events = PollBus(device);
  EXPECT_THAT(events, ElementsAre(BusEvent{BusEvent::Kind::Arrived, 3},
                                  BusEvent{BusEvent::Kind::Left, 2}));
  ASSERT_GE(recorder.lines.size(), 2u);
  const LogLine& left = recorder.lines.back();
  EXPECT_EQ(left.text, "Adapter mit Port-ID %lu entfernt");
  EXPECT_EQ(std::get<long long>(left.args.at(0)), 2);
  // One line is logged per event in the same order, so the arrival is next to last.
  EXPECT_EQ(recorder.lines[recorder.lines.size() - 2].text, "Adapter mit Port-ID %lu eingesteckt");
  EXPECT_TRUE(PollBus(device).empty());  // each said once
}

TEST_F(LibraryDeviceTest, TheContinuousReadOutRunsUntilItsCountOrAFailure) {
  ASSERT_TRUE(Connect(device).ok());
  std::vector<Millis> at;
  bool quietMeanwhile = true;
  const std::size_t linesBefore = recorder.lines.size();
  const Result<long long> three =
      ReadContinuously(device, {.interval = 500, .count = 3, .stopRequested = nullptr}, [&](const ReadOutData&) {
        at.push_back(clock.Now());
        // Once false it stays false, so a single reading outside continuous mode fails the check
        // after the loop.
        quietMeanwhile = quietMeanwhile && device.continuous();
        return true;
      });
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three.value(), 3);
  EXPECT_TRUE(quietMeanwhile);
  EXPECT_FALSE(device.continuous());
  EXPECT_EQ(recorder.lines.size(), linesBefore);  // a continuous read-out says nothing
  ASSERT_EQ(at.size(), 3u);
  // A lower bound only, as the interval is the least time between two readings.
  EXPECT_GE(at[1] - at[0], 500);

  Fault("silent");
  // A count of 0 sets no limit, so only the failure ends this run.
  const Result<long long> failed =
      ReadContinuously(device, {.interval = 500, .count = 0, .stopRequested = nullptr}, [](const ReadOutData&) { return true; });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().kind, Failure::Kind::NoAnswer);
  EXPECT_FALSE(device.continuous());

  bool stop = false;
  // The assignment both records that the callback was asked and returns true to stop. The device
  // is still silent here, so the result is left unchecked and only the asking is tested.
  ReadContinuously(device, {.interval = 500, .count = 0, .stopRequested = [&] { return stop = true; }},
                   [](const ReadOutData&) { return true; });
  EXPECT_TRUE(stop);
}

}  // namespace
}  // namespace tq58

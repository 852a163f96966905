// The device library's cell operations and the ID write used alone: a Device over the
// simulated bench on the virtual clock, an observer that records what the device says, and a
// policy that answers its questions. No window, no App.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"
#include "tq58/Cells.h"
#include "tq58/Connection.h"
#include "tq58/Device.h"
#include "tq58/Gettext.h"
#include "tq58/Identity.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// What the device tells its observers, one string an event; log lines rendered in the
// recorder's catalogue (German until a language is chosen). A progress event notes how many
// frames the device had heard by then.
class Recorder final : public DeviceObserver {
 public:
  std::vector<std::string> events;
  std::vector<LogLine> lines;
  // Kept apart from the events, so that tracing does not disturb the exact sequences the tests
  // compare.
  std::vector<std::string> traces;
  Catalogue catalogue;
  // Returns 0 until the fixture puts the simulated device's frame count in its place.
  std::function<std::size_t()> framesHeard = [] { return std::size_t{0}; };

  void OnLog(const LogLine& line) override {
    lines.push_back(line);
    events.push_back("log " + Render(line, catalogue));
  }
  void OnTrace(const std::string& line) override { traces.push_back(line); }
  void OnLogCleared() override { events.push_back("clear"); }
  void OnBegin(Operation op) override {
    events.push_back(std::string("begin ") + OperationName(op));
  }
  void OnEnd(Operation op) override { events.push_back(std::string("end ") + OperationName(op)); }
  // The frame count ties the progress to the traffic: it shows whether an event came before or
  // after the frame it belongs to.
  void OnProgress(Operation op, int done, int total) override {
    events.push_back(std::string("progress ") + OperationName(op) + " " + std::to_string(done) +
                     "/" + std::to_string(total) + " after " + std::to_string(framesHeard()) +
                     " frames");
  }
  void OnWarning() override { events.push_back("warning"); }
};

// Gives the same answer to every question and keeps the questions, so a test can check their kind,
// text and number, also after a No.
class Answers final : public QuestionPolicy {
 public:
  bool answer = true;
  std::vector<Question> asked;
  bool Ask(const Question& question) override {
    asked.push_back(question);
    return answer;
  }
};

class LibraryCellsTest : public ::testing::Test {
 protected:
  LibraryCellsTest() {
    device.Subscribe(recorder);
    device.SetQuestionPolicy(&policy);
    // Looks the device up at every call, so the count stays right after a test has put another
    // bench in place of the first.
    recorder.framesHeard = [this] { return Sim().Frames().size(); };
  }

  // The device restarted into its configuration mode, where it answers cell frames; the
  // recordings start afresh.
  void Connect() {
    // The namespace is needed because the fixture's own Connect hides the free function. Without
    // readAll the setup is not read out here; the backup test relies on that when it expects the
    // read-out frame later.
    ASSERT_TRUE(tq58::Connect(device, {.readAll = false}).ok());
    Forget();
  }
  void Forget() {
    recorder.events.clear();
    recorder.lines.clear();
    recorder.traces.clear();
    policy.asked.clear();
    // The device's frame list is not emptied. Remembering its length is enough for
    // FramesSinceStart to skip the older frames.
    start = Sim().Frames().size();
  }
  void Fault(const std::string& text) {
    std::string error;
    // The text is a fault's name, with its numbers after "=" and ":" where it takes some. A text
    // that does not parse fails with the parser's message.
    const std::optional<SimFault> fault = ParseSimFault(text, error);
    ASSERT_TRUE(fault) << error;
    ApplySimFaults(*bench, {*fault});
  }
  SimDevice& Sim() { return *bench->FindDevice(1); }
  SimAdapter& Adapter() { return *bench->FindAdapter(1); }
  // The frames the device heard since the last Forget, as bytes.
  std::vector<std::array<std::uint8_t, 3>> FramesSinceStart() {
    std::vector<std::array<std::uint8_t, 3>> frames;
    const auto& all = Sim().Frames().Entries();
    for (std::size_t n = start; n < all.size(); ++n) frames.push_back(all[n].bytes);
    return frames;
  }
  // Three bytes, the last being the sum of the others modulo 256: 100 and 0xFE give 0x162, so
  // 0x62. To read a cell the parameter is its address and the command 0xFE; to write one the
  // parameter is the value and the command is the address.
  static std::array<std::uint8_t, 3> Frame(std::uint8_t parameter, std::uint8_t command) {
    return {parameter, command, static_cast<std::uint8_t>(parameter + command)};
  }

  // The initialisers below use the members above them, so clock, bench and device must stay in
  // this order.
  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  // Built over the first bench. A test that replaces bench destroys that one, so it has to make a
  // Device of its own and leave this one alone.
  Device device{*bench, clock};
  Recorder recorder;
  Answers policy;
  std::size_t start = 0;
};

// --- Range read

TEST_F(LibraryCellsTest, ARangeReadsEveryCellOnceAndLogsEach) {
  struct Case {
    int first, last;
    std::vector<int> addresses;
  };
  const Case cases[] = {
      {10, 12, {10, 11, 12}},
      {7, 7, {7}},
      {252, 255, {252, 253, 254, 255}},  // the last cell ends the range, nothing wraps round
      {0, 1, {0, 1}},
      {20, 5, {}},  // first above last: nothing is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    Connect();
    std::vector<CellValue> expected;
    // The full sequence expected: the progress starts at 0 before the log is cleared, then each
    // cell gives its log line followed by its progress.
    std::vector<std::string> events = {"begin cell read"};
    const int total = static_cast<int>(c.addresses.size());
    events.push_back("progress cell read 0/" + std::to_string(total) + " after " +
                     std::to_string(start) + " frames");
    events.push_back("clear");
    std::vector<std::array<std::uint8_t, 3>> frames;
    for (int i = 0; i < total; ++i) {
      const auto a = static_cast<std::uint8_t>(c.addresses[static_cast<std::size_t>(i)]);
      // Makes a value that differs from cell to cell and from the address itself, so that mixing
      // up the two is noticed: address 10 gives 0x50.
      const auto v = static_cast<std::uint8_t>(a ^ 0x5A);
      Sim().SetCell(a, v);
      expected.push_back({a, v});
      frames.push_back(Frame(a, 0xFE));
      events.push_back("log " + CellTraceLine(a, v));
      // One frame for each cell: after cell i the device has heard i + 1 frames more than at the
      // start.
      events.push_back("progress cell read " + std::to_string(i + 1) + "/" + std::to_string(total) +
                       " after " + std::to_string(start + static_cast<std::size_t>(i) + 1) +
                       " frames");
    }
    events.push_back("end cell read");

    const Result<CellsRead> read =
        ReadCells(device, static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.last));
    ASSERT_TRUE(read.ok());
    EXPECT_THAT(read->cells, ElementsAreArray(expected));
    EXPECT_THAT(read->silent, IsEmpty());
    EXPECT_EQ(read->count(), total);
    EXPECT_THAT(FramesSinceStart(), ElementsAreArray(frames));
    EXPECT_THAT(recorder.events, ElementsAreArray(events));
    // The cell lines are plain traces of address and value and look the same in every language.
    for (const LogLine& line : recorder.lines) EXPECT_FALSE(line.translated) << line.text;
  }
}

TEST_F(LibraryCellsTest, CellsWithoutAValidAnswerAreListedAsSilent) {
  struct Case {
    const char* fault;
    std::vector<std::uint8_t> answered, silent;
  };
  const Case cases[] = {
      {"bad-checksum=1", {31, 32}, {30}},     // two unequal bytes
      {"cut-replies=2:1", {32}, {30, 31}},    // one byte of two
      {"silent", {}, {30, 31, 32}},           // nothing comes back
      {"unplug-on-write=2", {30}, {31, 32}},  // pulled out before the second frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // A new bench for each row, since a fault or a pulled adapter would otherwise last into the
    // next.
    bench = MakeSimulatedBench(clock);
    Device fresh(*bench, clock);
    fresh.Subscribe(recorder);
    ASSERT_TRUE(tq58::Connect(fresh, {.readAll = false}).ok());
    // Each cell holds its own address, so the expected value of an answered cell is simply its
    // number.
    for (std::uint8_t a = 30; a <= 32; ++a) bench->FindDevice(1)->SetCell(a, a);
    recorder.lines.clear();
    // Applied after connecting, so the counts in the fault texts start with the range's own
    // frames: unplug-on-write=2 lets cell 30 through and loses the other two.
    Fault(c.fault);

    const Result<CellsRead> read = ReadCells(fresh, 30, 32);
    ASSERT_TRUE(read.ok());  // silent cells are what the range found, not a failure
    std::vector<CellValue> answered;
    std::vector<std::string> logged;
    for (const std::uint8_t a : c.answered) {
      answered.push_back({a, a});
      logged.push_back(CellTraceLine(a, a));
    }
    EXPECT_THAT(read->cells, ElementsAreArray(answered));
    EXPECT_EQ(read->silent, c.silent);
    std::vector<std::string> shown;
    for (const LogLine& line : recorder.lines) shown.push_back(Render(line, recorder.catalogue));
    // Only answered cells get a log line; the silent ones appear in the result alone.
    EXPECT_EQ(shown, logged);
  }
}

TEST_F(LibraryCellsTest, WithoutAnAdapterNothingIsReadOrWritten) {
  // Pulled out before anything has opened the port, so each of the three operations fails at
  // opening it.
  Adapter().Unplug();
  const Result<CellsRead> read = ReadCells(device, 0, 3);
  const Result<UpdateCount> counter = ReadUpdateCounter(device);
  const Result<CellWritten> written = WriteCell(device, 5, 6, Verify::ReadBack);
  for (const Failure& f : {read.failure(), counter.failure(), written.failure()}) {
    EXPECT_EQ(f.kind, Failure::Kind::NoAdapter);
    // The reason is not marked as logged, as the hint to the user is a line of its own.
    EXPECT_FALSE(f.logged);
    EXPECT_EQ(Render(f.reason, recorder.catalogue),
              "Der Adapter mit Port-ID 1 lässt sich nicht öffnen");
  }
  EXPECT_THAT(FramesSinceStart(), IsEmpty());
  // The adapter's hint, once in a row; no clear of the log, no line of the operations' own.
  ASSERT_FALSE(recorder.lines.empty());
  for (const LogLine& line : recorder.lines) EXPECT_TRUE(line.onceInARow) << line.text;
  EXPECT_THAT(recorder.events, ::testing::Not(::testing::Contains("clear")));
  EXPECT_THAT(recorder.events,
              ::testing::Not(::testing::Contains(::testing::StartsWith("progress"))));
}

// --- Update counter

TEST_F(LibraryCellsTest, TheUpdateCounterIsCell255) {
  Connect();
  // The counter is an ordinary cell, so setting it in the simulation is enough.
  Sim().SetCell(255, 3);
  recorder.catalogue.UseLanguage("en");
  const Result<UpdateCount> counter = ReadUpdateCounter(device);
  ASSERT_TRUE(counter.ok());
  EXPECT_EQ(counter->count, 3);
  // One read frame: the address 0xFF as the parameter, the read command 0xFE after it.
  EXPECT_THAT(FramesSinceStart(), ElementsAre(Frame(0xFF, 0xFE)));
  const std::string before = std::to_string(start), after = std::to_string(start + 1);
  EXPECT_THAT(
      recorder.events,
      ElementsAre("begin update counter", "progress update counter 0/1 after " + before + " frames",
                  "clear", "progress update counter 1/1 after " + after + " frames",
                  "log Number of updates: 3", "end update counter"));
  ASSERT_EQ(recorder.lines.size(), 1u);
  // The recorded line holds the German msgid and the number, whatever language it is shown in; the
  // English text above comes from rendering.
  EXPECT_EQ(recorder.lines[0], LogLine::Msg("Anzahl Update: %d", {3LL}));
}

TEST_F(LibraryCellsTest, ACounterWithoutAValidAnswerLeavesTheLogEmpty) {
  struct Case {
    const char* fault;
    Failure::Kind kind;
  };
  // Here a missing answer is a failure, unlike in a range, where it is a silent cell. One byte of
  // two counts as no answer; two bytes that do not match count as a bad checksum.
  const Case cases[] = {
      {"silent", Failure::Kind::NoAnswer},
      {"cut-replies=1:1", Failure::Kind::NoAnswer},
      {"bad-checksum=1", Failure::Kind::BadChecksum},
      {"unplug-on-write=1", Failure::Kind::AdapterLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    bench = MakeSimulatedBench(clock);
    Device fresh(*bench, clock);
    fresh.Subscribe(recorder);
    ASSERT_TRUE(tq58::Connect(fresh, {.readAll = false}).ok());
    recorder.lines.clear();
    recorder.events.clear();
    Fault(c.fault);

    const Result<UpdateCount> counter = ReadUpdateCounter(fresh);
    ASSERT_FALSE(counter.ok());
    // Compared by name, so a failing test prints the kinds in words.
    EXPECT_STREQ(FailureKindName(counter.failure().kind), FailureKindName(c.kind));
    EXPECT_FALSE(counter.failure().logged);
    EXPECT_THAT(recorder.lines, IsEmpty());
    EXPECT_EQ(recorder.events.back(), "end update counter");
  }
}

// --- Cell write

TEST_F(LibraryCellsTest, AWriteAsksFirstAndSendsOneFrame) {
  struct Case {
    bool answer;
    Confirmation confirmation;
    Verify verify;
    bool sent, verified, asked;
  };
  // A No that is asked for, a Yes without and with the read-back, and a policy that would say No
  // but is not asked because the caller has the answer already.
  const Case cases[] = {
      {false, Confirmation::Ask, Verify::None, false, false, true},
      {true, Confirmation::Ask, Verify::None, true, false, true},
      {true, Confirmation::Ask, Verify::ReadBack, true, true, true},
      {false, Confirmation::AskedAlready, Verify::None, true, false, false},
  };
  // Raised for each row, so the cell cannot pass with the value an earlier row left in it.
  std::uint8_t value = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(value));
    Connect();
    policy.answer = c.answer;
    ++value;
    const Result<CellWritten> written = WriteCell(device, 100, value, c.verify, c.confirmation);

    if (c.asked) {
      ASSERT_EQ(policy.asked.size(), 1u);
      EXPECT_EQ(policy.asked[0].kind, Question::Kind::CellWrite);
      EXPECT_EQ(policy.asked[0].text,
                LogLine::Msg("ACHTUNG:\nSoll das EEprom an der angegebenen Adresse "
                             "überschrieben werden?\n"));
    } else {
      EXPECT_THAT(policy.asked, IsEmpty());
    }
    if (!c.sent) {
      // The question falls inside the operation: a No still leaves its begin and end, but no
      // progress and no frame.
      EXPECT_TRUE(written.refused());
      EXPECT_THAT(FramesSinceStart(), IsEmpty());
      EXPECT_THAT(recorder.events, ElementsAre("begin cell write", "end cell write"));
      continue;
    }
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->address, 100);
    EXPECT_EQ(written->value, value);
    EXPECT_EQ(written->verified, c.verified);
    EXPECT_EQ(Sim().Cell(100), value);
    // The write frame carries the value first and the address as its command. Verifying adds one
    // read frame for the same cell.
    std::vector<std::array<std::uint8_t, 3>> frames = {Frame(value, 100)};
    if (c.verify == Verify::ReadBack) frames.push_back(Frame(100, 0xFE));
    EXPECT_THAT(FramesSinceStart(), ElementsAreArray(frames));
    // The progress brackets the frames; nothing is logged.
    EXPECT_THAT(recorder.events,
                ElementsAre("begin cell write",
                            "progress cell write 0/1 after " + std::to_string(start) + " frames",
                            "progress cell write 1/1 after " +
                                std::to_string(start + frames.size()) + " frames",
                            "end cell write"));
  }
}

TEST_F(LibraryCellsTest, AWriteThatTheDeviceDoesNotTake) {
  struct Case {
    const char* fault;
    Verify verify;
    std::optional<Failure::Kind> kind;  // none: ok
  };
  // The stuck cell keeps 9 whatever is written, so writing 7 goes unnoticed without the read-back
  // and is a mismatch with it. With verification the second frame is the read-back, so
  // unplug-on-write=2 loses the adapter after the value has gone out.
  const Case cases[] = {
      {"stuck-cell=100:9", Verify::None, std::nullopt},  // unverified: nobody notices
      {"stuck-cell=100:9", Verify::ReadBack, Failure::Kind::Mismatch},
      {"bad-checksum=1", Verify::ReadBack, Failure::Kind::BadChecksum},
      {"silent", Verify::ReadBack, Failure::Kind::NoAnswer},
      {"unplug-on-write=1", Verify::None, Failure::Kind::AdapterLost},
      {"unplug-on-write=2", Verify::ReadBack, Failure::Kind::AdapterLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.verify == Verify::None ? " unverified" : " verified"));
    bench = MakeSimulatedBench(clock);
    Device fresh(*bench, clock);
    fresh.SetQuestionPolicy(&policy);
    ASSERT_TRUE(tq58::Connect(fresh, {.readAll = false}).ok());
    Fault(c.fault);

    // The policy still has its default Yes, so the question does not stop the write.
    const Result<CellWritten> written = WriteCell(fresh, 100, 7, c.verify);
    if (!c.kind) {
      ASSERT_TRUE(written.ok());
      EXPECT_FALSE(written->verified);
      continue;
    }
    ASSERT_FALSE(written.ok());
    EXPECT_STREQ(FailureKindName(written.failure().kind), FailureKindName(*c.kind));
    EXPECT_FALSE(written.failure().logged);
  }
}

TEST_F(LibraryCellsTest, AWriteKeepsTheSetupBeforeItsFrame) {
  Connect();
  std::vector<std::size_t> framesAtBackup;
  SetupCells kept{};
  device.backup = [&](std::uint16_t id, const SetupCells& cells) {
    // Remembers how many frames had been heard when the backup was made, which places it between
    // the read-out and the write.
    framesAtBackup.push_back(Sim().Frames().size());
    kept = cells;
    EXPECT_EQ(id, Sim().Id());
    return BackupResult{true, "/backups/setup.ini"};
  };
  SetupCells before{};
  // Copied from the simulation before the write, as cell 3 is about to change: the backup must
  // hold the old value.
  for (std::size_t n = 0; n < before.size(); ++n) before[n] = Sim().Cell(static_cast<int>(n));

  ASSERT_TRUE(WriteCell(device, 3, 77, Verify::None).ok());
  ASSERT_EQ(framesAtBackup.size(), 1u);
  EXPECT_EQ(kept, before);
  // The backup read the device out first, and the write frame came after it.
  const auto frames = FramesSinceStart();
  // Connecting made no read-out, so one had to precede the backup: exactly one frame had been
  // heard by then.
  ASSERT_EQ(framesAtBackup[0], start + 1);
  EXPECT_EQ(frames.front(), Frame(0xDD, 0xFF));
  EXPECT_EQ(frames.back(), Frame(77, 3));
  EXPECT_THAT(recorder.lines, ElementsAre(LogLine::Msg("Einstellungen des Geräts gesichert: %s",
                                                       {std::string("/backups/setup.ini")})));

  // A backup that fails, and a device that says no write without one: nothing is written.
  Forget();
  // Either setting alone would not do: the backup has to fail, and the device has to refuse
  // writing without one.
  device.backup = [](std::uint16_t, const SetupCells&) { return BackupResult{false, "full"}; };
  device.withoutBackup = WithoutBackup::Refuse;
  const Result<CellWritten> refused = WriteCell(device, 3, 78, Verify::None);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().kind, Failure::Kind::NotBackedUp);
  EXPECT_TRUE(refused.failure().logged);
  EXPECT_THAT(FramesSinceStart(), IsEmpty());  // the read-out of the device is still valid
  // The value of the first write stands; 78 did not arrive.
  EXPECT_EQ(Sim().Cell(3), 77);
}

// --- Device ID

TEST_F(LibraryCellsTest, TheIdGoesIntoCells200And201EachReadBack) {
  // Covers the split into two bytes, with both ends of the range and an ID whose low byte is 0.
  // 4711 is 0x1267, so cell 200 gets 0x12 and cell 201 gets 0x67.
  const std::uint16_t ids[] = {4711, 0, 0xFFFF, 0x0100};
  for (const std::uint16_t id : ids) {
    SCOPED_TRACE(id);
    Connect();
    recorder.catalogue.UseLanguage("en");
    const auto high = static_cast<std::uint8_t>(id >> 8), low = static_cast<std::uint8_t>(id);
    const Result<IdWritten> written = WriteDeviceId(device, id);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->id, id);
    EXPECT_EQ(Sim().Id(), id);
    ASSERT_EQ(policy.asked.size(), 1u);
    EXPECT_EQ(policy.asked[0].kind, Question::Kind::IdTransfer);
    EXPECT_EQ(policy.asked[0].text,
              LogLine::Msg("ACHTUNG:\nSoll die eingetragene ID übertragen werden ?\n"));
    // The high byte goes first, and each byte is read back before the next one is sent.
    EXPECT_THAT(FramesSinceStart(),
                ElementsAre(Frame(high, 200), Frame(200, 0xFE), Frame(low, 201), Frame(201, 0xFE)));
    const auto at = [&](std::size_t frames) {
      return " after " + std::to_string(start + frames) + " frames";
    };
    // The progress counts cells, not frames: each of the two takes a write and a read-back, so the
    // frame count rises by two.
    EXPECT_THAT(recorder.events,
                ElementsAre("begin ID transfer", "progress ID transfer 0/2" + at(0),
                            "progress ID transfer 1/2" + at(2), "progress ID transfer 2/2" + at(4),
                            "log The ID was transferred correctly.", "end ID transfer"));
  }
}

TEST_F(LibraryCellsTest, TheTraceShowsEachByteSentAndReadBack) {
  Connect();
  device.SetTraceEnabled(true);
  ASSERT_TRUE(WriteDeviceId(device, 0x0102, Confirmation::AskedAlready).ok());
  EXPECT_THAT(policy.asked, IsEmpty());
  std::vector<std::string> cellLines;
  // Other trace lines may come in between; only those of the cells are compared.
  for (const std::string& line : recorder.traces)
    if (line.rfind("Adr:", 0) == 0) cellLines.push_back(line);
  // Two equal lines for each cell, the first for the byte sent and the second for the one read
  // back.
  EXPECT_THAT(cellLines, ElementsAre("Adr:200 -> 0x01 (1)", "Adr:200 -> 0x01 (1)",
                                     "Adr:201 -> 0x02 (2)", "Adr:201 -> 0x02 (2)"));
}

TEST_F(LibraryCellsTest, AFailedIdCellFailsTheWriteButTheOtherStillGoesOut) {
  struct Case {
    const char* fault;
    Failure::Kind kind;
    bool lowWritten;
  };
  // A failure at cell 200 does not stop the byte for cell 201, and the device takes it even when
  // it is silent. When the adapter is pulled out, the kind reported is that of the first failure,
  // AdapterLost, not that of the second cell, which finds no adapter.
  const Case cases[] = {
      {"stuck-cell=200:0", Failure::Kind::Mismatch, true},
      {"stuck-cell=201:0", Failure::Kind::Mismatch, false},
      {"drop-writes=201:1", Failure::Kind::Mismatch, false},
      {"bad-checksum=1", Failure::Kind::BadChecksum, true},
      {"cut-replies=1:1", Failure::Kind::NoAnswer, true},
      {"silent", Failure::Kind::NoAnswer, true},
      // Pulled out before the read-back of cell 200: the low byte finds no adapter.
      {"unplug-on-write=2", Failure::Kind::AdapterLost, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    bench = MakeSimulatedBench(clock);
    Device fresh(*bench, clock);
    fresh.Subscribe(recorder);
    fresh.SetQuestionPolicy(&policy);
    ASSERT_TRUE(tq58::Connect(fresh, {.readAll = false}).ok());
    recorder.lines.clear();
    Fault(c.fault);

    // The high byte 0x0A and the low byte 0x0B both differ from the 0 of the stuck cells, so those
    // rows must end in a mismatch.
    const Result<IdWritten> written = WriteDeviceId(fresh, 0x0A0B);
    ASSERT_FALSE(written.ok());
    EXPECT_STREQ(FailureKindName(written.failure().kind), FailureKindName(c.kind));
    EXPECT_TRUE(written.failure().logged);
    const LogLine line = LogLine::Msg("Die ID wurde nicht oder falsch übertragen!!!");
    EXPECT_EQ(written.failure().reason, line);
    ASSERT_FALSE(recorder.lines.empty());
    // The failure line closes the log, whichever of the two cells has failed.
    EXPECT_EQ(recorder.lines.back(), line);
    // Checked only where the low byte is expected to arrive; the other rows say nothing about the
    // cell.
    if (c.lowWritten) {
      EXPECT_EQ(bench->FindDevice(1)->Cell(201), 0x0B);
    }
  }
}

TEST_F(LibraryCellsTest, ARefusedOrUnkeptIdWriteLeavesTheDeviceAlone) {
  Connect();
  const std::uint16_t id = Sim().Id();
  policy.answer = false;
  const Result<IdWritten> refused = WriteDeviceId(device, 99);
  EXPECT_TRUE(refused.refused());
  EXPECT_THAT(recorder.events, ElementsAre("begin ID transfer", "end ID transfer"));

  // From here the policy agrees, so what stops the second attempt is the backup alone.
  policy.answer = true;
  device.backup = [](std::uint16_t, const SetupCells&) { return BackupResult{false, "full"}; };
  device.withoutBackup = WithoutBackup::Refuse;
  const Result<IdWritten> unkept = WriteDeviceId(device, 99);
  ASSERT_FALSE(unkept.ok());
  EXPECT_EQ(unkept.failure().kind, Failure::Kind::NotBackedUp);
  // The second byte is the command. Writing the ID would put 200 or 201 there, while reading uses
  // 0xFE for a cell and 0xFF for the read-out that the backup needs.
  for (const auto& frame : FramesSinceStart()) EXPECT_GE(frame[1], 0xFE);  // reads only
  EXPECT_EQ(Sim().Id(), id);
}

}  // namespace
}  // namespace tq58::test

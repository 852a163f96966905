// The station's report: a record as one JSON line, and the file it is appended to.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "station/Report.h"
#include "support/TempDir.h"

namespace tq58::test {
namespace {

// Turns device records into JSON lines with RecordLine, reads them back through cJSON or
// ParseRecordLine, and compares the bytes of the report file after each run of appends. Most tests
// start from Failed(), a record with nearly every field set to a value that is hard to write.
// ReportFile has to be opened before Append succeeds, and Append adds the line end that RecordLine
// leaves out. Parsed trees are held in a Tree, which frees them with cJSON_Delete, so a failing
// assertion that leaves a test early leaks nothing.
struct TreeDeleter {
  void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};
using Tree = std::unique_ptr<cJSON, TreeDeleter>;

// Text that is no JSON gives an empty Tree, so callers assert on it before they look inside.
Tree Parse(const std::string& line) { return Tree(cJSON_Parse(line.c_str())); }

// The pointer belongs to the tree and is valid only as long as the tree lives. It is null for a
// missing member, which the cJSON_Is... checks accept and answer with false.
const cJSON* Member(const cJSON* object, const char* name) {
  return cJSON_GetObjectItemCaseSensitive(object, name);
}
// A missing or null member gives the marker and not "", so a test that expects an empty text does
// not pass on an absent one.
std::string Text(const cJSON* object, const char* name) {
  const cJSON* item = Member(object, name);
  return cJSON_IsString(item) ? item->valuestring : "<not a text>";
}

// Binary mode keeps the line ends as they were written. The file is opened anew on each call, so
// it can be read while a ReportFile still has it open.
std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// std::getline drops the line end and also returns a last line that has none, so whether the file
// ends in '\n' must be checked on the bytes.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream stream(bytes);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

DeviceRecord Failed() {
  DeviceRecord r;
  r.start = "2024-03-05T14:07:09.250Z";
  r.end = "2024-03-05T14:08:01.000Z";
  // Above 2147483647, so a port that passed through a signed 32-bit integer would come back wrong.
  r.port = 2718281828u;
  r.idBefore = 4660;
  r.idAfter = 65535;
  r.firmwareBefore = "1.2";
  r.firmwareAfter = "1.3";
  r.steps = {{"firmware", "pass", "", 41.5},
             {"settings", "fail", "Gerät antwortet nicht\n\"Zelle 3\"", 2.25},
             {"verify", "skipped", "a step before failed", 0}};
  r.backup = "/home/line/backups/4660-20240305T140710Z.ini";
  r.pass = false;
  r.failedStep = "settings";
  // The same text as the failed step's: an umlaut, a line break and quotes, which test both UTF-8
  // and JSON escaping.
  r.reason = "Gerät antwortet nicht\n\"Zelle 3\"";
  r.interrupted = true;
  return r;
}

TEST(StationReportTest, EveryFieldReadsBack) {
  const DeviceRecord r = Failed();
  const std::string line = RecordLine(r);
  // The line break inside the reason must be escaped; a raw one would split the record over two
  // lines of the report.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const Tree tree = Parse(line);
  ASSERT_TRUE(tree) << line;
  const cJSON* o = tree.get();
  // Thirteen members are looked up below; the run's ID, the station and the two setups make up the
  // 17. A member added to the record changes this count.
  EXPECT_EQ(cJSON_GetArraySize(o), 17);
  EXPECT_EQ(Text(o, "start"), r.start);
  EXPECT_EQ(Text(o, "end"), r.end);
  // cJSON keeps numbers as double, which holds every 32-bit integer exactly, so comparing for
  // equality is sound.
  EXPECT_EQ(cJSON_GetNumberValue(Member(o, "port")), 2718281828.0);
  EXPECT_EQ(cJSON_GetNumberValue(Member(o, "idBefore")), 4660.0);
  EXPECT_EQ(cJSON_GetNumberValue(Member(o, "idAfter")), 65535.0);
  EXPECT_EQ(Text(o, "firmwareBefore"), "1.2");
  EXPECT_EQ(Text(o, "firmwareAfter"), "1.3");
  EXPECT_EQ(Text(o, "backup"), *r.backup);
  EXPECT_TRUE(cJSON_IsFalse(Member(o, "pass")));
  EXPECT_EQ(Text(o, "failedStep"), "settings");
  EXPECT_EQ(Text(o, "reason"), r.reason);
  EXPECT_TRUE(cJSON_IsTrue(Member(o, "interrupted")));
  const cJSON* steps = Member(o, "steps");
  ASSERT_TRUE(cJSON_IsArray(steps));
  ASSERT_EQ(cJSON_GetArraySize(steps), 3);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const cJSON* s = cJSON_GetArrayItem(steps, n);
    const StepRecord& expected = r.steps[static_cast<std::size_t>(n)];
    EXPECT_EQ(Text(s, "name"), expected.name);
    EXPECT_EQ(Text(s, "result"), expected.result);
    EXPECT_EQ(Text(s, "reason"), expected.reason);
    EXPECT_EQ(cJSON_GetNumberValue(Member(s, "seconds")), expected.seconds);
  }
}

TEST(StationReportTest, WhatIsNotKnownIsNull) {
  DeviceRecord r;
  r.start = r.end = "2024-03-05T14:07:09.250Z";
  r.pass = true;
  const Tree tree = Parse(RecordLine(r));
  ASSERT_TRUE(tree);
  // The members must be present with the value null: for a missing one cJSON_IsNull gets a null
  // pointer and returns false.
  for (const char* name : {"idBefore", "idAfter", "firmwareBefore", "firmwareAfter", "backup"})
    EXPECT_TRUE(cJSON_IsNull(Member(tree.get(), name))) << name;
  EXPECT_EQ(cJSON_GetArraySize(Member(tree.get(), "steps")), 0);
  EXPECT_TRUE(cJSON_IsTrue(Member(tree.get(), "pass")));
  EXPECT_TRUE(cJSON_IsFalse(Member(tree.get(), "interrupted")));
  // Texts without content are written as "" and the port as 0; null is kept for the optional
  // fields.
  EXPECT_EQ(Text(tree.get(), "failedStep"), "");
  EXPECT_EQ(cJSON_GetNumberValue(Member(tree.get(), "port")), 0.0);
}

TEST(StationReportTest, UtcTimeText) {
  using namespace std::chrono;
  // Fractions below a millisecond are cut off, not rounded: 23:59:59.999999 stays on 29 February
  // instead of moving to 1 March. Times before 1970 have to be rounded down as well, so one
  // millisecond before the epoch is the last one of 1969.
  const struct {
    system_clock::time_point time;
    const char* text;
  } cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      {sys_days{year{2024} / March / 5} + hours{14} + minutes{7} + seconds{9} + milliseconds{250},
       "2024-03-05T14:07:09.250Z"},
      {sys_days{year{2024} / February / 29} + hours{23} + minutes{59} + seconds{59} +
           milliseconds{999} + microseconds{999},
       "2024-02-29T23:59:59.999Z"},
      {system_clock::time_point{} - milliseconds{1}, "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(UtcTimeText(c.time), c.text);
}

TEST(StationReportTest, AppendsWithoutTouchingWhatTheFileHolds) {
  const TempDir folder;
  const std::string earlier = "{\"port\":1}\n{\"port\":2}\n";
  const std::string path = folder.Write("report.jsonl", earlier);
  {
    // The inner scope ends this ReportFile before the second one opens the same path, as two runs
    // of the station would.
    ReportFile report;
    std::string error;
    ASSERT_TRUE(report.Open(path, error)) << error;
    DeviceRecord r = Failed();
    EXPECT_TRUE(report.Append(r));
    // A different port makes the two lines differ, so their order in the file can be checked.
    r.port = 7;
    EXPECT_TRUE(report.Append(r));
    // What Append wrote is on the disk before it returns, not only when the file closes.
    const std::vector<std::string> lines = Lines(ReadBytes(path));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], RecordLine(Failed()));
    EXPECT_EQ(lines[3], RecordLine(r));
  }
  // A second run appends after the first.
  ReportFile again;
  std::string error;
  ASSERT_TRUE(again.Open(path, error)) << error;
  EXPECT_TRUE(again.Append(DeviceRecord{}));
  const std::string bytes = ReadBytes(path);
  // The old content has to survive byte for byte, not just as lines that parse.
  EXPECT_EQ(bytes.substr(0, earlier.size()), earlier);
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], RecordLine(DeviceRecord{}));
  // Lines() cannot show a missing end on the last line, so it is checked here.
  EXPECT_EQ(bytes.back(), '\n');
}

TEST(StationReportTest, ALineCutShortIsEndedFirst) {
  const TempDir folder;
  // Ends in the middle of a member and without '\n', as a write that was broken off would leave
  // it.
  const std::string earlier = "{\"port\":1}\n{\"port\":2,\"st";
  const std::string path = folder.Write("report.jsonl", earlier);
  ReportFile report;
  std::string error;
  ASSERT_TRUE(report.Open(path, error)) << error;
  EXPECT_TRUE(report.Append(Failed()));
  EXPECT_TRUE(report.Append(Failed()));
  // One line end closes the fragment before the first new record, and none is added before the
  // second. The fragment itself stays in the file.
  EXPECT_EQ(ReadBytes(path),
            earlier + "\n" + RecordLine(Failed()) + "\n" + RecordLine(Failed()) + "\n");
}

TEST(StationReportTest, ANewFileIsMade) {
  const TempDir folder;
  const std::string path = folder.File("new.jsonl");
  ReportFile report;
  std::string error;
  ASSERT_TRUE(report.Open(path, error)) << error;
  EXPECT_TRUE(report.isOpen());
  EXPECT_TRUE(report.Append(Failed()));
  EXPECT_EQ(ReadBytes(path), RecordLine(Failed()) + "\n");
}

TEST(StationReportTest, AFileThatCannotBeOpened) {
  const TempDir folder;
  // Open does not create missing folders on the way to the file.
  for (const std::string& path : {folder.File("no/such/folder/report.jsonl"), folder.File("")}) {
    SCOPED_TRACE(path);
    ReportFile report;
    std::string error;
    EXPECT_FALSE(report.Open(path, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(report.isOpen());
    // After a failed Open, Append reports failure through its result, just as on a ReportFile that
    // was never opened.
    EXPECT_FALSE(report.Append(Failed()));
  }
  EXPECT_FALSE(ReportFile().Append(Failed()));
}

TEST(StationReportTest, SeveralThreadsWriteWholeLines) {
  const TempDir folder;
  const std::string path = folder.Write("report.jsonl", "{\"earlier\":true}\n");
  ReportFile report;
  std::string error;
  ASSERT_TRUE(report.Open(path, error)) << error;

  constexpr int Threads = 6;
  constexpr int Records = 20;
  // Long reasons make each line larger than one page, so a line written in pieces would show.
  const std::string reason(6000, 'x');
  std::vector<std::thread> threads;
  // One counter per thread, made before the threads start, so each writes its own element and no
  // lock is needed.
  std::vector<int> failures(Threads, 0);
  // The thread number is captured by value because the loop changes it; the rest is captured by
  // reference and outlives the threads, which are joined below.
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < Records; ++n) {
        DeviceRecord r;
        // Port and step name together identify a record, for example port 2 with "record 5", and
        // are used below to find lost or doubled ones.
        r.port = static_cast<std::uint32_t>(t);
        r.steps = {{"record " + std::to_string(n), "pass", reason, 0}};
        r.reason = reason;
        if (!report.Append(r)) ++failures[static_cast<std::size_t>(t)];
      }
    });
  // Joining comes before the counters and the file are read, so no thread is still writing to
  // either.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(Threads, 0));

  const std::vector<std::string> lines = Lines(ReadBytes(path));
  // The earlier line plus 6 * 20 records: 121 lines.
  ASSERT_EQ(lines.size(), 1u + Threads * Records);
  EXPECT_EQ(lines[0], "{\"earlier\":true}");
  // A line written twice in place of a lost one would keep the count at 121 but leave fewer than
  // 120 pairs here.
  std::set<std::pair<int, std::string>> seen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Tree tree = Parse(lines[i]);
    ASSERT_TRUE(tree) << "line " << i + 1 << " is not whole";
    EXPECT_EQ(Text(tree.get(), "reason"), reason);
    const cJSON* step = cJSON_GetArrayItem(Member(tree.get(), "steps"), 0);
    seen.emplace(static_cast<int>(cJSON_GetNumberValue(Member(tree.get(), "port"))),
                 Text(step, "name"));
  }
  // Every record once.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(Threads * Records));
}

// Every member of a full record, read back from its line, makes the same line again.
TEST(StationReportTest, ALineReadsBackAsTheRecord) {
  DeviceRecord full = Failed();
  full.uuid = NewRunId();
  full.station = "Linie 3 \\ 'Süd'";
  SetupCells before{}, after{};
  // The cells run 0 to 31 in one setup and 255 down to 224 in the other, so swapped setups or
  // cells out of order would show.
  for (std::size_t n = 0; n < before.size(); ++n) {
    before[n] = static_cast<std::uint8_t>(n);
    after[n] = static_cast<std::uint8_t>(255 - n);
  }
  full.setupBefore = before;
  full.setupAfter = after;
  DeviceRecord bare;
  bare.start = bare.end = "2024-03-05T14:07:09.250Z";
  for (const DeviceRecord& r : {full, bare}) {
    const std::string line = RecordLine(r);
    const std::optional<DeviceRecord> read = ParseRecordLine(line);
    ASSERT_TRUE(read) << line;
    // Comparing the lines covers every member at once, also those that have no expectation of
    // their own.
    EXPECT_EQ(RecordLine(*read), line);
    EXPECT_EQ(read->setupBefore, r.setupBefore);
    EXPECT_EQ(read->uuid, r.uuid);
  }
  // A line of an earlier report, without the run's ID, station and setups.
  const std::optional<DeviceRecord> earlier = ParseRecordLine(
      R"({"start":"a","end":"b","port":3,"idBefore":null,"idAfter":7,"steps":[],"pass":true})");
  ASSERT_TRUE(earlier);
  // Members that are absent are no fault here: a missing text reads as "" and a missing setup as
  // an empty optional.
  EXPECT_EQ(earlier->idAfter, 7);
  EXPECT_EQ(earlier->uuid, "");
  EXPECT_FALSE(earlier->setupAfter);
}

TEST(StationReportTest, WhatIsNoRecordIsRefused) {
  const std::string good = RecordLine(Failed());
  // The unchanged line has to be accepted, or the refusals below would prove nothing about the
  // member that was replaced.
  ASSERT_TRUE(ParseRecordLine(good));
  // Builds a copy of the good line with one member replaced. The member must already be in the
  // line, since cJSON replaces and does not add; the tree takes over the new value and frees it.
  const auto with = [&good](const std::string& member, const std::string& value) {
    const Tree tree = Parse(good);
    cJSON_ReplaceItemInObjectCaseSensitive(tree.get(), member.c_str(), cJSON_Parse(value.c_str()));
    // cJSON allocates this text, so it is copied into the string and then given back with
    // cJSON_free.
    char* text = cJSON_PrintUnformatted(tree.get());
    std::string line(text);
    cJSON_free(text);
    return line;
  };
  // With "256" behind it the list has the right 32 values, so the refusal is due to the last value
  // not fitting a byte and not to the count.
  std::string ThirtyOneZeros;
  for (int n = 0; n < 31; ++n) ThirtyOneZeros += "0,";
  // The numbers sit just past their types: 4294967296 is one more than 32 bits hold, 65536 one
  // more than 16 bits. Others have the wrong JSON type, a fraction, too few cells or a step
  // without its other members.
  const std::string lines[] = {
      "", "not json", "[]", "{}", good.substr(0, good.size() / 2),
      with("port", "-1"), with("port", "4294967296"), with("port", "1.5"), with("port", "\"3\""),
      with("idBefore", "65536"), with("idAfter", "true"), with("pass", "1"), with("start", "3"),
      with("steps", "{}"), with("steps", "[1]"), with("steps", R"([{"name":"x"}])"),
      with("uuid", "\"not-a-uuid\""), with("setupBefore", "[1,2,3]"),
      with("setupAfter", "[" + ThirtyOneZeros + "256]"),
      with("firmwareAfter", "14"),
  };
  for (const std::string& line : lines) EXPECT_FALSE(ParseRecordLine(line)) << line;
}

TEST(StationReportTest, RunIdsAreVersionFourUuidsEachItsOwn) {
  std::set<std::string> seen;
  for (int n = 0; n < 1000; ++n) {
    const std::string id = NewRunId();
    // Fatal, because the two checks below index into the text and need its full length.
    ASSERT_TRUE(IsRunId(id)) << id;
    // Index 14 is the first digit of the third group, the UUID's version; index 19 is the first of
    // the fourth, whose top bits give the variant and allow just 8, 9, a or b.
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
  // In turn: nothing, no dashes, a first group one digit short, a 'g' that is no hex digit, and
  // one digit too many.
  for (const char* text : {"", "0123456789abcdef0123456789abcdef", "0123456-89ab-4def-8123-456789abcdef",
                           "01234567-89ab-4def-8123-456789abcdeg", "01234567-89ab-4def-8123-456789abcdef0"})
    EXPECT_FALSE(IsRunId(text)) << text;
}

}  // namespace
}  // namespace tq58::test

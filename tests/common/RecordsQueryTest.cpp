// The records' questions: the dates of the command line, and which records they take, from a
// report file.

#include <gtest/gtest.h>

#include <fstream>

#include "records/Query.h"
#include "support/TempDir.h"

namespace tq58::test {
namespace {

// Checks how records are picked from a report file. Dates typed by a user become full UTC time
// stamps, which serve as the since and until bounds of a query; the query is then run over a small
// file that also holds a broken line. The two steps are tested apart, the second with bounds
// written out in full.
TEST(RecordsQueryTest, DatesAndTimesOfTheCommandLine) {
  const struct {
    const char* text;
    // Matters only for a bare date, which then gives the next day's midnight, across months, leap
    // days and years: 2024-12-31 becomes 2025-01-01T00:00. This suits an upper bound that is
    // itself excluded. A time that was typed is taken as it stands.
    bool endOfDay;
    const char* bound;  // nullptr: not a date
  } cases[] = {
      {"2024-03-05", false, "2024-03-05T00:00:00.000Z"},
      {"2024-03-05", true, "2024-03-06T00:00:00.000Z"},
      {"2024-12-31", true, "2025-01-01T00:00:00.000Z"},
      {"2024-02-29", true, "2024-03-01T00:00:00.000Z"},
      {"2024-03-05T14:07", true, "2024-03-05T14:07:00.000Z"},
      {"2024-03-05 14:07:09Z", false, "2024-03-05T14:07:09.000Z"},
      {"2024-03-05t23:59:59", false, "2024-03-05T23:59:59.000Z"},
      {"2023-02-29", false, nullptr},
      {"2024-13-01", false, nullptr},
      {"2024-03-5", false, nullptr},
      {"2024/03/05", false, nullptr},
      {"2024-03-05T24:00", false, nullptr},
      {"2024-03-05T14:60", false, nullptr},
      {"2024-03-05T14", false, nullptr},
      {"2024-03-05T14:07:09.5", false, nullptr},
      {"2024-03-05 ", false, nullptr},
      {"", false, nullptr},
      {"Z", false, nullptr},
      {"yesterday", false, nullptr},
  };
  // Text is accepted whole or not at all: a trailing space, a one-digit day, an hour without
  // minutes and fractions of a second are all refused.
  for (const auto& c : cases) {
    const std::optional<std::string> bound = QueryTime(c.text, c.endOfDay);
    if (c.bound)
      EXPECT_EQ(bound, std::optional<std::string>(c.bound)) << c.text;
    else
      EXPECT_FALSE(bound) << c.text << " read as " << *bound;
  }
}

// Lets a table row set just the fields it is about; the others keep their defaults, which restrict
// nothing.
template <class F>
RecordQuery Q(F&& set) {
  RecordQuery q;
  set(q);
  return q;
}

TEST(RecordsQueryTest, AReportFileAnswersWithTheRecordsThatMatchInItsOrder) {
  const TempDir folder;
  // The firmware follows from pass, 1.4 or 1.3, so the query by firmware finds the one record that
  // passed.
  const auto record = [](const char* start, const char* station, int before, int after, bool pass) {
    DeviceRecord r;
    r.firmwareAfter = pass ? "1.4" : "1.3";
    r.start = r.end = start;
    r.station = station;
    r.idBefore = static_cast<std::uint16_t>(before);
    r.idAfter = static_cast<std::uint16_t>(after);
    r.pass = pass;
    return RecordLine(r);
  };
  // The records are not in time order, so sorting would be noticed. The cut line counts as
  // unreadable, while the blank line and the CR before a line feed do not.
  const std::string path = folder.Write(
      "report.jsonl", record("2024-03-05T10:00:00.000Z", "line-3", 4711, 4711, true) + "\n" +
                          "{\"start\": \"cut short\n" +
                          record("2024-03-04T10:00:00.000Z", "line-1", 18, 4711, false) + "\r\n\n" +
                          record("2024-03-06T10:00:00.000Z", "line-3", 19, 20, false) + "\n");
  // A device matches by its id before or after: 4711 also finds the record that went from 18 to
  // 4711. since includes its own instant, until excludes it, and several conditions must all hold.
  const struct {
    RecordQuery query;
    std::vector<const char*> starts;
  } cases[] = {
      {Q([](RecordQuery&) {}), {"2024-03-05T10:00:00.000Z", "2024-03-04T10:00:00.000Z", "2024-03-06T10:00:00.000Z"}},
      {Q([](RecordQuery& q) { q.device = 4711; }), {"2024-03-05T10:00:00.000Z", "2024-03-04T10:00:00.000Z"}},
      {Q([](RecordQuery& q) { q.device = 20; }), {"2024-03-06T10:00:00.000Z"}},
      {Q([](RecordQuery& q) { q.since = "2024-03-05T10:00:00.000Z"; }), {"2024-03-05T10:00:00.000Z", "2024-03-06T10:00:00.000Z"}},
      {Q([](RecordQuery& q) { q.until = "2024-03-05T10:00:00.000Z"; }), {"2024-03-04T10:00:00.000Z"}},
      {Q([](RecordQuery& q) { q.failed = true; }), {"2024-03-04T10:00:00.000Z", "2024-03-06T10:00:00.000Z"}},
      {Q([](RecordQuery& q) { q.failed = true, q.station = "line-3"; }), {"2024-03-06T10:00:00.000Z"}},
      {Q([](RecordQuery& q) { q.station = "line-2"; }), {}},
      {Q([](RecordQuery& q) { q.firmware = "1.4"; }), {"2024-03-05T10:00:00.000Z"}},
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(n);
    std::vector<DeviceRecord> records;
    std::size_t unreadable = 0;
    std::string error;
    ASSERT_TRUE(ReadReportRecords(path, cases[n].query, records, unreadable, error)) << error;
    // The broken line is counted whatever the query asks for.
    EXPECT_EQ(unreadable, 1u);
    std::vector<std::string> starts;
    for (const DeviceRecord& r : records) starts.push_back(r.start);
    EXPECT_EQ(starts, std::vector<std::string>(cases[n].starts.begin(), cases[n].starts.end()));
  }
  std::vector<DeviceRecord> none;
  std::size_t unreadable = 0;
  std::string error;
  // A file that cannot be opened is a failure naming the path, unlike a query that matches
  // nothing, which succeeds with an empty list.
  EXPECT_FALSE(ReadReportRecords(folder.File("missing.jsonl"), {}, none, unreadable, error));
  EXPECT_NE(error.find("missing.jsonl"), std::string::npos);
}

}  // namespace
}  // namespace tq58::test

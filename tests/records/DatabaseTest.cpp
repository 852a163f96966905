// Stations reporting into a real PostgreSQL server, the records asked from it, and the
// database away at the start or in the middle of a shift.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "../cli/CtlRun.h"
#include "../support/TempDir.h"
#include "TestDatabase.h"
#include "records/Database.h"
#include "records/Sender.h"
#include "session/Session.h"
#include "adapters/sim/SimBench.h"
#include "station/Report.h"

namespace tq58::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string Recipe = std::string(TQ58_SOURCE_DIR) + "/examples/station/line4.toml";

struct Ran {
  CtlRun run;
  std::size_t frames = 0;  // what the simulated devices were sent, all of them
};

Ran Command(const std::vector<std::string>& args, const TempDir& folder,
        std::function<void(long long)> recorded = nullptr) {
  std::istringstream in;
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
  env.backupDir = folder.path() / "backups";
  env.stationRecorded = std::move(recorded);
  Ran r;
  env.inspect = [&r](Session& s) {
    if (!s.bench()) return;
    for (std::uint32_t port = 1; port <= 8; ++port)
      if (const SimDevice* d = s.bench()->FindDevice(port)) r.frames += d->Frames().size();
  };
  r.run.status = RunCtl(args, env);
  r.run.out = out.str();
  r.run.err = err.str();
  return r;
}

std::vector<std::string> Station(int adapters, int count, const std::vector<std::string>& reports,
                                 const std::string& name = "line-3") {
  std::vector<std::string> args{"--simulate=" + std::to_string(adapters), "--fast", "--yes",
                                "station", Recipe, "--count", std::to_string(count),
                                "--station", name};
  for (const std::string& report : reports) args.insert(args.end(), {"--report", report});
  return args;
}

std::vector<DeviceRecord> SpoolRecords(const std::string& path) {
  std::vector<DeviceRecord> records;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    std::optional<DeviceRecord> r = ParseRecordLine(line);
    EXPECT_TRUE(r) << line;
    if (r) records.push_back(*r);
  }
  return records;
}

// The runs of a --json answer, as one line.
std::string Runs(const std::string& json) {
  cJSON* root = cJSON_Parse(json.c_str());
  char* text = cJSON_PrintUnformatted(cJSON_GetObjectItem(root, "runs"));
  std::string runs = text ? text : "<no runs>";
  cJSON_free(text);
  cJSON_Delete(root);
  return runs;
}

std::set<std::string> Uuids(const std::vector<DeviceRecord>& records) {
  std::set<std::string> ids;
  for (const DeviceRecord& r : records) ids.insert(r.uuid);
  return ids;
}

// Every run of the database, with its steps.
std::vector<DeviceRecord> Stored(const ScratchDatabase& db) {
  RecordsDatabase records;
  std::string error;
  EXPECT_TRUE(records.Connect(db.admin(), error)) << error;
  std::optional<std::vector<DeviceRecord>> found = records.Find({}, error);
  EXPECT_TRUE(found) << error;
  return found.value_or(std::vector<DeviceRecord>{});
}

TEST(RecordsDatabaseTest, InitCreatesTheSchemaOnceAndAStationRefusesOneItDoesNotKnow) {
  TQ58_NEEDS_TEST_SERVER();
  const ScratchDatabase db(*TestServer());
  const TempDir folder;
  // No schema yet: the station says how to make one and touches no device.
  Ran r = Command(Station(2, 2, {db.station()}), folder);
  EXPECT_EQ(r.run.status, ExitUsage);
  EXPECT_THAT(r.run.err, HasSubstr("no records schema: tq58ctl records init creates it"));
  EXPECT_EQ(r.frames, 0u);

  r = Command({"records", "init", db.admin()}, folder);
  EXPECT_EQ(r.run.status, ExitOk) << r.run.err;
  EXPECT_THAT(r.run.out, HasSubstr("has version 1 now (before: 0)"));
  EXPECT_EQ(db.Count("SELECT count(*) FROM tq58.schema_version"), 1);
  r = Command({"records", "init", db.admin()}, folder);
  EXPECT_EQ(r.run.status, ExitOk) << r.run.err;
  EXPECT_THAT(r.run.out, HasSubstr("has version 1 already"));

  // A newer schema than this program's: neither init nor a station touches it.
  db.Exec("UPDATE tq58.schema_version SET version = 2");
  db.GrantStation();
  r = Command({"records", "init", db.admin()}, folder);
  EXPECT_EQ(r.run.status, ExitFailed);
  EXPECT_THAT(r.run.err, HasSubstr("has version 2; this program knows 1"));
  r = Command(Station(2, 2, {db.station()}), folder);
  EXPECT_EQ(r.run.status, ExitUsage);
  EXPECT_THAT(r.run.err, HasSubstr("has version 2; this program knows versions up to 1 only"));
  EXPECT_EQ(r.frames, 0u);
}

TEST(RecordsDatabaseTest, AWrongPasswordOrAHostAwayEndsWithStatus2BeforeAnyDevice) {
  TQ58_NEEDS_TEST_SERVER();
  const ScratchDatabase db(*TestServer());
  const TempDir folder;
  ASSERT_EQ(Command({"records", "init", db.admin()}, folder).run.status, ExitOk);
  db.GrantStation();
  std::string wrong = db.station();
  wrong.replace(wrong.find(db.password()), db.password().size(), "not-" + db.password());
  const struct {
    std::string address, says;
  } cases[] = {
      {wrong, "password authentication failed"},
      // Nothing listens there.
      {"postgresql://station:" + db.password() + "@127.0.0.1:1/records", "127.0.0.1"},
      {"postgresql://station:" + db.password() + "@/records?host=" + folder.path().string(),
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const Ran r = Command(Station(4, 4, {c.address, (folder.path() / "spool.jsonl").string()}), folder);
    EXPECT_EQ(r.run.status, ExitUsage);
    EXPECT_THAT(r.run.err, HasSubstr("cannot reach the database"));
    EXPECT_THAT(r.run.err, HasSubstr(c.says));
    EXPECT_THAT(r.run.err, HasSubstr("***"));
    EXPECT_EQ(r.frames, 0u);
    for (const std::string& text : {r.run.out, r.run.err}) {
      EXPECT_THAT(text, Not(HasSubstr(db.password())));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "spool.jsonl"));
  }
}

// Four stations of eight devices each at once, into one database through the station account
// with only the rights the README gives it: every record there, once, as spooled.
TEST(RecordsDatabaseTest, FourStationsAtOnceStoreEveryRecordOnce) {
  TQ58_NEEDS_TEST_SERVER();
  const ScratchDatabase db(*TestServer());
  const TempDir folder;
  ASSERT_EQ(Command({"records", "init", db.admin()}, folder).run.status, ExitOk);
  db.GrantStation();
  const std::string state = (folder.path() / "state").string();
  std::string script = "cd '" + folder.path().string() + "' && export XDG_STATE_HOME='" + state + "' && (";
  for (int n = 1; n <= 4; ++n) {
    std::string command = std::string("'") + TQ58_CTL + "'";
    for (const std::string& arg : Station(8, 8, {db.station(), "spool" + std::to_string(n) + ".jsonl"},
                                          "line-" + std::to_string(n)))
      command += " '" + arg + "'";
    const std::string tag = std::to_string(n);
    script += "(" + command + " > out" + tag + " 2>&1; echo $? > status" + tag + ") & ";
  }
  script += "wait)";
  ASSERT_EQ(std::system(script.c_str()), 0);

  std::set<std::string> spooled;
  for (int n = 1; n <= 4; ++n) {
    const std::string tag = std::to_string(n);
    const std::string out = Slurp(folder.File("out" + tag));
    EXPECT_EQ(Slurp(folder.File("status" + tag)), "0\n") << out;
    EXPECT_THAT(out, HasSubstr("station: 8 pass, 0 fail"));
    EXPECT_THAT(out, Not(HasSubstr(db.password())));
    const std::vector<DeviceRecord> records = SpoolRecords(folder.File("spool" + tag + ".jsonl"));
    EXPECT_EQ(records.size(), 8u);
    for (const DeviceRecord& r : records) {
      EXPECT_EQ(r.station, "line-" + tag);
      EXPECT_TRUE(spooled.insert(r.uuid).second) << r.uuid;
    }
    EXPECT_THAT(Slurp(folder.File("spool" + tag + ".jsonl")), Not(HasSubstr(db.password())));
  }
  const std::vector<DeviceRecord> stored = Stored(db);
  EXPECT_EQ(stored.size(), 32u);
  EXPECT_EQ(Uuids(stored), spooled);
  EXPECT_EQ(db.Count("SELECT count(*) FROM tq58.steps"), 32 * 6);
  for (const DeviceRecord& r : stored) {
    EXPECT_TRUE(r.pass);
    EXPECT_EQ(r.idAfter, 4711);
    EXPECT_EQ(r.firmwareAfter, "1.4");
    EXPECT_TRUE(r.setupBefore && r.setupAfter);
  }
  EXPECT_EQ(db.Count("SELECT count(DISTINCT station) FROM tq58.runs"), 4);
}

// The database goes away in the middle of a shift and comes back: the station goes on, says
// so once, and sends everything when it is back. Then it goes away for good: what is left
// stays in the spool, and the next start sends it. Nothing lost, nothing twice.
TEST(RecordsDatabaseTest, ADatabaseAwayInTheMiddleLosesNothingAndDoublesNothing) {
  TQ58_NEEDS_TEST_SERVER();
  const OwnServer server;
  ASSERT_TRUE(server.started());
  const ScratchDatabase db(server.dir());
  const TempDir folder;
  ASSERT_EQ(Command({"records", "init", db.admin()}, folder).run.status, ExitOk);
  db.GrantStation();
  const std::string spool = folder.File("spool.jsonl");

  bool paused = false, resumed = false;
  Ran r = Command(Station(8, 8, {db.station(), spool}), folder, [&](long long recorded) {
    if (recorded == 2) paused = server.Pause();
    if (recorded == 6) resumed = server.Resume();
  });
  ASSERT_TRUE(paused && resumed);
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  EXPECT_EQ(SpoolRecords(spool).size(), 8u);
  const std::string away = "the database cannot be reached";
  std::size_t said = 0;
  for (std::size_t at = r.run.out.find(away); at != std::string::npos; at = r.run.out.find(away, at + 1))
    ++said;
  EXPECT_LE(said, 1u) << r.run.out;
  EXPECT_THAT(r.run.out, Not(HasSubstr("not in the database yet")));
  EXPECT_EQ(Uuids(Stored(db)), Uuids(SpoolRecords(spool)));
  EXPECT_EQ(Stored(db).size(), 8u);

  // Away from the second record on, until the end of the shift.
  r = Command(Station(8, 8, {db.station(), spool}), folder, [&](long long recorded) {
    if (recorded == 1) paused = server.Pause();
  });
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  EXPECT_THAT(r.run.out, HasSubstr(away));
  EXPECT_THAT(r.run.out, HasSubstr("records are not in the database yet"));
  ASSERT_TRUE(server.Resume());
  EXPECT_LT(Stored(db).size(), 16u);

  // The next start sends what was left, before and besides its own.
  r = Command(Station(4, 4, {db.station(), spool}), folder);
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  EXPECT_THAT(r.run.out, Not(HasSubstr("not in the database yet")));
  const std::vector<DeviceRecord> all = SpoolRecords(spool);
  EXPECT_EQ(all.size(), 20u);
  const std::vector<DeviceRecord> stored = Stored(db);
  EXPECT_EQ(stored.size(), 20u);
  EXPECT_EQ(Uuids(stored), Uuids(all));
  EXPECT_EQ(db.Count("SELECT count(*) FROM tq58.steps"), 20 * 6);
}

// A record sent twice (its confirmation lost) is stored once; a reason with quotes and
// backslashes, and text that looks like SQL, is stored as it stands.
TEST(RecordsDatabaseTest, ARecordSentTwiceIsStoredOnceAndItsTextsAsTheyStand) {
  TQ58_NEEDS_TEST_SERVER();
  const ScratchDatabase db(*TestServer());
  const TempDir folder;
  ASSERT_EQ(Command({"records", "init", db.admin()}, folder).run.status, ExitOk);
  db.GrantStation();
  DeviceRecord r;
  r.uuid = NewRunId();
  r.station = "Linie 3 'Süd' \\ \"Nord\"";
  r.start = "2024-03-05T14:07:09.250Z";
  r.end = "2024-03-05T14:08:01.000Z";
  r.port = 4000000000u;
  r.idBefore = 4660;
  r.firmwareBefore = "1.3";
  r.failedStep = "settings";
  r.reason = "it's \"odd\" \\ 'x'\n'); DROP TABLE tq58.runs; --";
  r.steps = {{"connect", "pass", "", 0.25}, {"settings", "fail", r.reason, 2.5}};
  r.setupBefore = SetupCells{1, 2, 3, 255};
  RecordsDatabase station;
  std::string error;
  ASSERT_TRUE(station.Connect(db.station(), error)) << error;
  for (int n = 0; n < 2; ++n)
    EXPECT_EQ(station.Insert(r, error), RecordsDatabase::Sent::Stored) << error;
  const std::vector<DeviceRecord> stored = Stored(db);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(RecordLine(stored[0]), RecordLine(r));
  EXPECT_EQ(db.Count("SELECT count(*) FROM tq58.steps"), 2);
  // A record the server cannot take (no time in its start) is refused, not retried.
  DeviceRecord bad = r;
  bad.uuid = NewRunId();
  bad.start = "yesterday's noon";
  EXPECT_EQ(station.Insert(bad, error), RecordsDatabase::Sent::Refused);
  EXPECT_EQ(station.Insert(r, error), RecordsDatabase::Sent::Stored) << error;

  // The same from a file and from the database, line for line and as JSON.
  {
    std::ofstream file(folder.File("report.jsonl"));
    file << RecordLine(r) << "\n";
  }
  const CtlRun fromFile = Command({"records", folder.File("report.jsonl"), "--failed"}, folder).run;
  const CtlRun fromDb = Command({"records", db.admin(), "--failed"}, folder).run;
  EXPECT_EQ(fromFile.status, ExitOk) << fromFile.err;
  EXPECT_EQ(fromDb.status, ExitOk) << fromDb.err;
  EXPECT_EQ(fromDb.out, fromFile.out);
  EXPECT_THAT(fromDb.out, HasSubstr("fail at settings: it's \"odd\" \\ 'x' '); DROP TABLE"));
  EXPECT_EQ(Runs(Command({"records", db.admin(), "--json"}, folder).run.out),
            Runs(Command({"records", folder.File("report.jsonl"), "--json"}, folder).run.out));
  EXPECT_THAT(Runs(Command({"records", db.admin(), "--json"}, folder).run.out),
              HasSubstr(r.uuid));
}

// The questions of the records, asked of a database: a device's history, a time span, the
// failures, a station.
TEST(RecordsDatabaseTest, TheRecordsAnswerTheirQuestions) {
  TQ58_NEEDS_TEST_SERVER();
  const ScratchDatabase db(*TestServer());
  const TempDir folder;
  ASSERT_EQ(Command({"records", "init", db.admin()}, folder).run.status, ExitOk);
  db.GrantStation(true);
  RecordsDatabase station;
  std::string error;
  ASSERT_TRUE(station.Connect(db.station(), error)) << error;
  const struct {
    const char* start;
    const char* station;
    int idBefore, idAfter;
    bool pass;
  } runs[] = {
      {"2024-03-04T23:59:59.999Z", "line-1", 17, 4711, true},
      {"2024-03-05T00:00:00.000Z", "line-3", 4711, 4711, false},
      {"2024-03-05T12:00:00.000Z", "line-3", 18, 4712, true},
      {"2024-03-06T00:00:00.000Z", "line-3", 19, 4711, false},
  };
  for (const auto& run : runs) {
    DeviceRecord r;
    r.uuid = NewRunId();
    r.start = r.end = run.start;
    r.station = run.station;
    r.idBefore = static_cast<std::uint16_t>(run.idBefore);
    r.idAfter = static_cast<std::uint16_t>(run.idAfter);
    r.pass = run.pass;
    r.firmwareAfter = run.pass ? "1.4" : "1.3";
    if (!run.pass) r.failedStep = "verify", r.reason = "x";
    ASSERT_EQ(station.Insert(r, error), RecordsDatabase::Sent::Stored) << error;
  }
  const struct {
    std::vector<std::string> options;
    std::vector<int> found;  // the indexes of the runs above, in their order
  } cases[] = {
      {{}, {0, 1, 2, 3}},
      {{"--device", "4711"}, {0, 1, 3}},
      {{"--device", "18"}, {2}},
      {{"--since", "2024-03-05"}, {1, 2, 3}},
      {{"--until", "2024-03-05"}, {0, 1, 2}},
      {{"--since", "2024-03-05T00:00:01", "--until", "2024-03-06T00:00Z"}, {2}},
      {{"--failed"}, {1, 3}},
      {{"--station", "line-1"}, {0}},
      {{"--firmware", "1.4", "--since", "2024-03-05"}, {2}},
      {{"--station", "line-3", "--failed", "--device", "4711", "--until", "2024-03-05"}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args{"records", db.station()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CtlRun r = Command(args, folder).run;
    EXPECT_EQ(r.status, ExitOk) << r.err;
    const std::vector<std::string> lines = r.OutLines();
    ASSERT_EQ(lines.size(), c.found.size()) << r.out;
    for (std::size_t n = 0; n < lines.size(); ++n)
      EXPECT_EQ(lines[n].substr(0, 24), runs[c.found[n]].start) << lines[n];
  }
  const CtlRun bad = Command({"records", db.station(), "--since", "2024-02-30"}, folder).run;
  EXPECT_EQ(bad.status, ExitUsage);
  EXPECT_THAT(bad.err, HasSubstr("--since 2024-02-30 is not a date"));
}

// libpq's own ways to the password: its password file and its environment.
TEST(RecordsDatabaseTest, ThePasswordComesFromLibpqsFileOrEnvironment) {
  TQ58_NEEDS_TEST_SERVER();
  const ScratchDatabase db(*TestServer());
  const TempDir folder;
  ASSERT_EQ(Command({"records", "init", db.admin()}, folder).run.status, ExitOk);
  db.GrantStation(true);
  ::unsetenv("PGPASSWORD");
  const std::string passfile = folder.File("pgpass");
  ::setenv("PGPASSFILE", passfile.c_str(), 1);
  EXPECT_EQ(Command({"records", db.station(false)}, folder).run.status, ExitUsage);
  {
    std::ofstream file(passfile);
    file << "*:*:*:station:" << db.password() << "\n";
  }
  std::filesystem::permissions(passfile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  CtlRun r = Command({"records", db.station(false)}, folder).run;
  EXPECT_EQ(r.status, ExitOk) << r.err;
  std::filesystem::remove(passfile);
  ::setenv("PGPASSWORD", db.password().c_str(), 1);
  r = Command({"records", db.station(false)}, folder).run;
  EXPECT_EQ(r.status, ExitOk) << r.err;
  ::unsetenv("PGPASSWORD");
  ::unsetenv("PGPASSFILE");
}

}  // namespace
}  // namespace tq58::test

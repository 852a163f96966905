/*
 * Keeps the records of device runs in a PostgreSQL database through libpq. Connect opens the one
 * connection that the other methods share, and they report an error without it. Init brings the
 * schema up to date, which a new database needs before the first Insert or Find; Insert sends one
 * run with its steps, and Find reads runs back. Init and Insert each work in one transaction, so
 * that a failed statement leaves nothing half done. Failures come back as return values, with a
 * one-line message in error.
 */
#include "records/Database.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace tq58 {

namespace {

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// libpq's messages end with a line end and may have several lines: one line.
std::string OneLine(const char* message) {
  // For example, "a\n\tb\n" becomes "a; b"; null gives an empty text.
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Its lines joined, each without the indent libpq gives the ones after the first.
  std::string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\n') {
      line += text[at];
      continue;
    }
    while (at + 1 < text.size() && (text[at + 1] == '\t' || text[at + 1] == ' ')) ++at;
    line += "; ";
  }
  return line;
}

// The server's notices ("relation already exists, skipping") are not the user's business.
void IgnoreNotice(void*, const char*) {}

// A statement's parameters: texts, or null.
class Parameters {
 public:
  void Add(std::optional<std::string> value) { values_.push_back(std::move(value)); }
  int count() const { return static_cast<int>(values_.size()); }
  // The pointers lead into values_, so they hold only while this object lives and nothing more is
  // added. A null pointer is how libpq takes an SQL NULL, which keeps a missing value apart from
  // an empty text.
  std::vector<const char*> Pointers() const {
    std::vector<const char*> pointers;
    for (const auto& v : values_) pointers.push_back(v ? v->c_str() : nullptr);
    return pointers;
  }

 private:
  std::vector<std::optional<std::string>> values_;
};

std::optional<std::string> Number(const std::optional<std::uint16_t>& n) {
  if (!n) return std::nullopt;
  return std::to_string(*n);
}

// An array literal for a smallint[] parameter: "{1,2,3}".
std::optional<std::string> CellsArray(const std::optional<SetupCells>& cells) {
  // Missing cells become SQL NULL, not an empty array, so that Find gives them back as missing.
  if (!cells) return std::nullopt;
  std::string text = "{";
  for (std::size_t n = 0; n < cells->size(); ++n) {
    if (n > 0) text += ',';
    text += std::to_string((*cells)[n]);
  }
  return text + "}";
}

// Accepts only a full set: exactly as many numbers as SetupCells holds, each from 0 to 255. One
// too many, one too few or an element that is no number gives nullopt rather than partly filled
// cells.
std::optional<SetupCells> CellsFrom(const char* text) {
  // "{1,2,...}" as the server writes a smallint[].
  SetupCells cells{};
  std::size_t n = 0;
  const char* p = text;
  if (*p != '{') return std::nullopt;
  ++p;
  while (*p && *p != '}') {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p || n >= cells.size() || value < 0 || value > 255) return std::nullopt;
    cells[n++] = static_cast<std::uint8_t>(value);
    p = end;
    if (*p == ',') ++p;
  }
  if (n != cells.size()) return std::nullopt;
  return cells;
}

// The entry at index v - 1 lifts the schema from version v - 1 to v. A database that has reached a
// version does not run its entry again, so a later change to the schema needs a new entry at the
// end, not an edit of an old one.
const char* const Migrations[] = {
    // 1: the runs and their steps, with the indexes for a device's history, a firmware's
    // devices, a station's runs and the failures by step.
    "CREATE TABLE tq58.runs ("
    " uuid uuid PRIMARY KEY,"
    " station text NOT NULL,"
    " port bigint NOT NULL,"
    " started timestamptz NOT NULL,"
    " ended timestamptz NOT NULL,"
    " id_before integer,"
    " id_after integer,"
    " firmware_before text,"
    " firmware_after text,"
    " pass boolean NOT NULL,"
    " failed_step text NOT NULL,"
    " reason text NOT NULL,"
    " interrupted boolean NOT NULL,"
    " backup text,"
    " setup_before smallint[],"
    " setup_after smallint[]);"
    "CREATE TABLE tq58.steps ("
    " run uuid NOT NULL REFERENCES tq58.runs (uuid) ON DELETE CASCADE,"
    " position integer NOT NULL,"
    " name text NOT NULL,"
    " result text NOT NULL,"
    " reason text NOT NULL,"
    " seconds double precision NOT NULL,"
    " PRIMARY KEY (run, position));"
    "CREATE INDEX runs_started ON tq58.runs (started);"
    "CREATE INDEX runs_id_before ON tq58.runs (id_before, started);"
    "CREATE INDEX runs_id_after ON tq58.runs (id_after, started);"
    "CREATE INDEX runs_firmware_after ON tq58.runs (firmware_after, started);"
    "CREATE INDEX runs_station ON tq58.runs (station, started);"
    "CREATE INDEX runs_failed ON tq58.runs (station, failed_step, started) WHERE NOT pass;"
    "CREATE INDEX steps_failed ON tq58.steps (name) WHERE result = 'fail';",
};
// Ties the list to the version number, so that neither can grow without the other; Init indexes
// the list by version and relies on this.
static_assert(sizeof Migrations / sizeof Migrations[0] == RecordsSchemaVersion);

}  // namespace

// Wraps the libpq handle but does not free it: that is left to RecordsDatabase::Close.
struct RecordsDatabase::Connection {
  PGconn* conn = nullptr;

  // Without parameters libpq accepts several statements in one string, which the migrations need;
  // the form with parameters takes a single one.
  Result Exec(const char* sql) const { return Result(PQexec(conn, sql)); }
  Result Exec(const char* sql, const Parameters& p) const {
    const std::vector<const char*> values = p.Pointers();
    // No parameter types are given, so the server infers them, helped by the casts in the SQL.
    // Lengths are not needed for zero-terminated texts, and the final 0 asks for results as text.
    return Result(PQexecParams(conn, sql, p.count(), nullptr, values.data(), nullptr, nullptr, 0));
  }
  // Compares the result with the one status that means success for this statement. A null result
  // carries no message of its own, so the connection's is used then, and also when the result's
  // message is empty. On success error stays untouched.
  bool Ok(const Result& r, ExecStatusType wanted, std::string& error) const {
    if (r && PQresultStatus(r.get()) == wanted) return true;
    error = OneLine(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn));
    if (error.empty()) error = OneLine(PQerrorMessage(conn));
    return false;
  }
  bool lost() const { return PQstatus(conn) != CONNECTION_OK; }
  void Rollback() const {
    // A lost connection needs no rollback, as the server drops an open transaction with its
    // session. Callers have their message by now: Ok copied it before this statement could replace
    // the connection's.
    if (!lost()) Exec("ROLLBACK");
  }
};

bool DatabaseAvailable() { return true; }

RecordsDatabase::RecordsDatabase() = default;
RecordsDatabase::~RecordsDatabase() { Close(); }

void RecordsDatabase::Close() {
  if (!connection_) return;
  PQfinish(connection_->conn);
  delete connection_;
  connection_ = nullptr;
}

bool RecordsDatabase::connected() const { return connection_ && !connection_->lost(); }

bool RecordsDatabase::Connect(const std::string& address, std::string& error) {
  // The old connection goes first, so a failed Connect leaves the object unconnected, not on the
  // previous database.
  Close();
  // The address's own settings win over these, which come first.
  const char* const keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* const values[] = {"10", "tq58ctl", address.c_str(), nullptr};
  // The 1 lets libpq expand the dbname value as a whole connection string or URI; this is how the
  // address gets in.
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn) {
    error = "out of memory";
    return false;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    error = OneLine(PQerrorMessage(conn));
    // libpq hands out a handle even for a failed attempt, and it must be freed. The message is
    // copied before, as it belongs to the handle.
    PQfinish(conn);
    return false;
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  // From here on the handle belongs to this object, and Close frees it.
  connection_ = new Connection{conn};
  // Times in and out in UTC, whatever the server's or the account's setting.
  if (!connection_->Ok(connection_->Exec("SET TIME ZONE 'UTC'"), PGRES_COMMAND_OK, error)) {
    Close();
    return false;
  }
  return true;
}

std::optional<int> RecordsDatabase::SchemaVersion(std::string& error) {
  if (!connection_) {
    error = "not connected";
    return std::nullopt;
  }
  // to_regclass gives NULL for a missing table where a plain SELECT would fail. A database never
  // set up thus counts as version 0, and a transaction around this call is not aborted.
  const Result exists = connection_->Exec("SELECT to_regclass('tq58.schema_version') IS NOT NULL");
  if (!connection_->Ok(exists, PGRES_TUPLES_OK, error)) return std::nullopt;
  if (std::string(PQgetvalue(exists.get(), 0, 0)) != "t") return 0;
  const Result version = connection_->Exec("SELECT max(version) FROM tq58.schema_version");
  if (!connection_->Ok(version, PGRES_TUPLES_OK, error)) return std::nullopt;
  // max over an empty table still returns one row, holding NULL. Init meets this when it has just
  // created the table.
  if (PQgetisnull(version.get(), 0, 0)) return 0;
  return std::atoi(PQgetvalue(version.get(), 0, 0));
}

// Runs wholly in one transaction. PostgreSQL rolls back table and index creation too, so a failing
// migration leaves the schema as it was. from receives the version found, before any migration.
bool RecordsDatabase::Init(int& from, std::string& error) {
  if (!connection_) {
    error = "not connected";
    return false;
  }
  const Connection& c = *connection_;
  if (!c.Ok(c.Exec("BEGIN"), PGRES_COMMAND_OK, error)) return false;
  const auto fail = [&c] {
    c.Rollback();
    return false;
  };
  // One init at a time, also from several programs at once.
  if (!c.Ok(c.Exec("SELECT pg_advisory_xact_lock(5858)"), PGRES_TUPLES_OK, error) ||
      !c.Ok(c.Exec("CREATE SCHEMA IF NOT EXISTS tq58"), PGRES_COMMAND_OK, error) ||
      !c.Ok(c.Exec("CREATE TABLE IF NOT EXISTS tq58.schema_version (version integer NOT NULL)"),
            PGRES_COMMAND_OK, error))
    return fail();
  // Read only once the lock is held, so that an init that had to wait sees the version the other
  // one committed. The lock is bound to the transaction and ends with its commit or rollback.
  const std::optional<int> version = SchemaVersion(error);
  if (!version) return fail();
  from = *version;
  if (from > RecordsSchemaVersion) {
    error = "the records' schema has version " + std::to_string(from) + "; this program knows " +
            std::to_string(RecordsSchemaVersion);
    return fail();
  }
  // From version 0 this runs every migration, starting with Migrations[0]; at the current version
  // it runs none.
  for (int v = from + 1; v <= RecordsSchemaVersion; ++v)
    if (!c.Ok(c.Exec(Migrations[v - 1]), PGRES_COMMAND_OK, error)) return fail();
  Parameters p;
  p.Add(std::to_string(RecordsSchemaVersion));
  // The old row is deleted first, so the table holds one row with the current version.
  if (!c.Ok(c.Exec("DELETE FROM tq58.schema_version"), PGRES_COMMAND_OK, error) ||
      !c.Ok(c.Exec("INSERT INTO tq58.schema_version (version) VALUES ($1::integer)", p),
            PGRES_COMMAND_OK, error) ||
      !c.Ok(c.Exec("COMMIT"), PGRES_COMMAND_OK, error))
    return fail();
  return true;
}

// Stores a run and its steps together or not at all. A run whose uuid is already there counts as
// Stored and is left unchanged, so the same record may be sent again. Failures split by the
// connection's state: Unreachable when it is gone, Refused when the server turned the statement
// down.
RecordsDatabase::Sent RecordsDatabase::Insert(const DeviceRecord& r, std::string& error) {
  if (!connected()) {
    error = "not connected";
    return Sent::Unreachable;
  }
  const Connection& c = *connection_;
  const auto failed = [&c] {
    // Taken before the rollback, so that the answer tells of the failed statement and not of a
    // connection lost during the rollback.
    const bool lost = c.lost();
    c.Rollback();
    return lost ? Sent::Unreachable : Sent::Refused;
  };
  if (!c.Ok(c.Exec("BEGIN"), PGRES_COMMAND_OK, error)) return failed();
  // The order of these calls must match $1 to $16 in the statement below.
  Parameters run;
  run.Add(r.uuid);
  run.Add(r.station);
  run.Add(std::to_string(r.port));
  run.Add(r.start);
  run.Add(r.end);
  run.Add(Number(r.idBefore));
  run.Add(Number(r.idAfter));
  run.Add(r.firmwareBefore);
  run.Add(r.firmwareAfter);
  run.Add(std::string(r.pass ? "true" : "false"));
  run.Add(r.failedStep);
  run.Add(r.reason);
  run.Add(std::string(r.interrupted ? "true" : "false"));
  run.Add(r.backup);
  run.Add(CellsArray(r.setupBefore));
  run.Add(CellsArray(r.setupAfter));
  // With ON CONFLICT DO NOTHING a known uuid reports "0" affected rows instead of an error, which
  // would abort the transaction.
  const Result inserted = c.Exec(
      "INSERT INTO tq58.runs (uuid, station, port, started, ended, id_before, id_after,"
      " firmware_before, firmware_after, pass, failed_step, reason, interrupted, backup,"
      " setup_before, setup_after) VALUES ($1::uuid, $2, $3::bigint, $4::timestamptz,"
      " $5::timestamptz, $6::integer, $7::integer, $8, $9, $10::boolean, $11, $12,"
      " $13::boolean, $14, $15::smallint[], $16::smallint[]) ON CONFLICT DO NOTHING",
      run);
  if (!c.Ok(inserted, PGRES_COMMAND_OK, error)) return failed();
  // Nothing inserted: the run is there from an earlier send, with its steps.
  if (std::string(PQcmdTuples(inserted.get())) == "1") {
    for (std::size_t n = 0; n < r.steps.size(); ++n) {
      const StepRecord& s = r.steps[n];
      Parameters step;
      step.Add(r.uuid);
      // The index, from 0, becomes the position by which Find restores the order of the steps.
      step.Add(std::to_string(n));
      step.Add(s.name);
      step.Add(s.result);
      step.Add(s.reason);
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.17g", s.seconds);
      step.Add(std::string(seconds));
      if (!c.Ok(c.Exec("INSERT INTO tq58.steps (run, position, name, result, reason, seconds)"
                       " VALUES ($1::uuid, $2::integer, $3, $4, $5, $6::double precision)",
                       step),
                PGRES_COMMAND_OK, error))
        return failed();
    }
  }
  // If the connection breaks here, the commit may still have gone through. Sending the run again
  // settles it, as a stored uuid is skipped.
  if (!c.Ok(c.Exec("COMMIT"), PGRES_COMMAND_OK, error)) return failed();
  return Sent::Stored;
}

// Uses two queries: the matching runs first, then the steps of all of them at once, joined here by
// uuid. No match gives an empty list; nullopt means an error.
std::optional<std::vector<DeviceRecord>> RecordsDatabase::Find(const RecordQuery& q,
                                                              std::string& error) {
  if (!connected()) {
    error = "not connected";
    return std::nullopt;
  }
  const Connection& c = *connection_;
  Parameters p;
  // A filter left out is sent as NULL, which makes its "IS NULL OR" condition true. since is
  // inclusive and until exclusive, so two adjoining periods do not both return a run.
  p.Add(Number(q.device));
  p.Add(q.since);
  p.Add(q.until);
  p.Add(std::string(q.failed ? "true" : "false"));
  p.Add(q.station);
  p.Add(q.firmware);
  // The quoted T and Z are literal characters to to_char, giving times like
  // 2024-03-01T08:00:00.000Z.
  const char* const times = "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'";
  const std::string sql =
      std::string("SELECT uuid::text, station, port, to_char(started AT TIME ZONE 'UTC', ") + times +
      "), to_char(ended AT TIME ZONE 'UTC', " + times +
      "), id_before, id_after, firmware_before, firmware_after, pass, failed_step, reason,"
      " interrupted, backup, setup_before::text, setup_after::text FROM tq58.runs"
      " WHERE ($1::integer IS NULL OR id_before = $1::integer OR id_after = $1::integer)"
      " AND ($2::timestamptz IS NULL OR started >= $2::timestamptz)"
      " AND ($3::timestamptz IS NULL OR started < $3::timestamptz)"
      " AND (NOT $4::boolean OR NOT pass)"
      " AND ($5::text IS NULL OR station = $5::text)"
      " AND ($6::text IS NULL OR firmware_after = $6::text)"
      " ORDER BY started, uuid";
  const Result runs = c.Exec(sql.c_str(), p);
  if (!c.Ok(runs, PGRES_TUPLES_OK, error)) return std::nullopt;
  std::vector<DeviceRecord> records;
  // Keeps NULL apart from an empty text. The columns read below with a bare * are declared NOT
  // NULL or are the primary key, so they have a value.
  const auto text = [&runs](int row, int column) -> std::optional<std::string> {
    if (PQgetisnull(runs.get(), row, column)) return std::nullopt;
    return std::string(PQgetvalue(runs.get(), row, column));
  };
  const auto id = [&text](int row, int column) -> std::optional<std::uint16_t> {
    const std::optional<std::string> t = text(row, column);
    if (!t) return std::nullopt;
    return static_cast<std::uint16_t>(std::atoi(t->c_str()));
  };
  // Collects the uuids as an array literal, "{a,b}", so that one query fetches the steps instead
  // of one per run.
  std::string uuids = "{";
  for (int row = 0; row < PQntuples(runs.get()); ++row) {
    DeviceRecord r;
    r.uuid = *text(row, 0);
    r.station = *text(row, 1);
    r.port = static_cast<std::uint32_t>(std::strtoul(PQgetvalue(runs.get(), row, 2), nullptr, 10));
    r.start = *text(row, 3);
    r.end = *text(row, 4);
    r.idBefore = id(row, 5);
    r.idAfter = id(row, 6);
    r.firmwareBefore = text(row, 7);
    r.firmwareAfter = text(row, 8);
    r.pass = *text(row, 9) == "t";
    r.failedStep = *text(row, 10);
    r.reason = *text(row, 11);
    r.interrupted = *text(row, 12) == "t";
    r.backup = text(row, 13);
    if (const auto cells = text(row, 14)) r.setupBefore = CellsFrom(cells->c_str());
    if (const auto cells = text(row, 15)) r.setupAfter = CellsFrom(cells->c_str());
    if (row > 0) uuids += ',';
    uuids += r.uuid;
    records.push_back(std::move(r));
  }
  uuids += '}';
  if (records.empty()) return records;
  Parameters s;
  s.Add(uuids);
  const Result steps = c.Exec(
      "SELECT run::text, name, result, reason, seconds FROM tq58.steps"
      " WHERE run = ANY($1::uuid[]) ORDER BY run, position",
      s);
  if (!c.Ok(steps, PGRES_TUPLES_OK, error)) return std::nullopt;
  std::map<std::string, std::size_t> index;
  // Both queries write the uuid through the server's text form, so the spellings match as map
  // keys. Rows arrive ordered by position, so appending keeps each run's steps in order.
  for (std::size_t n = 0; n < records.size(); ++n) index[records[n].uuid] = n;
  for (int row = 0; row < PQntuples(steps.get()); ++row) {
    const auto at = index.find(PQgetvalue(steps.get(), row, 0));
    if (at == index.end()) continue;
    records[at->second].steps.push_back({PQgetvalue(steps.get(), row, 1),
                                         PQgetvalue(steps.get(), row, 2),
                                         PQgetvalue(steps.get(), row, 3),
                                         std::strtod(PQgetvalue(steps.get(), row, 4), nullptr)});
  }
  return records;
}

}  // namespace tq58

#pragma once
// The records in PostgreSQL (through libpq): a schema "tq58" with a version number, a table of
// runs keyed by their run ID and one of their steps. Every value goes to the server as a
// parameter of its statement, never as part of the statement's text.
//
// A station's account needs only:
//   GRANT USAGE ON SCHEMA tq58 TO station;
//   GRANT SELECT ON tq58.schema_version TO station;
//   GRANT INSERT ON tq58.runs, tq58.steps TO station;
// and for asking the records, SELECT on tq58.runs and tq58.steps.

#include <optional>
#include <string>
#include <vector>

#include "records/Query.h"
#include "station/Report.h"

namespace tq58 {

// The schema this program creates and knows.
inline constexpr int RecordsSchemaVersion = 1;

// Whether the records layer was built with a database client.
bool DatabaseAvailable();

class RecordsDatabase {
 public:
  RecordsDatabase();
  ~RecordsDatabase();
  RecordsDatabase(const RecordsDatabase&) = delete;
  RecordsDatabase& operator=(const RecordsDatabase&) = delete;

  // Connects with a libpq connection string (its password file and environment apply). False
  // with libpq's reason in error, on one line.
  bool Connect(const std::string& address, std::string& error);
  bool connected() const;
  void Close();

  // The schema's version; 0 when there is none. Nothing with the reason when it cannot be read.
  std::optional<int> SchemaVersion(std::string& error);
  // Creates the schema or brings it up to RecordsSchemaVersion, in one transaction; from: the
  // version it had. Refuses a newer one.
  bool Init(int& from, std::string& error);

  enum class Sent {
    Stored,       // inserted now, or already there
    Refused,      // the server would not take this record (sending it again does not help)
    Unreachable,  // the connection failed or was lost: try again later
  };
  // The run, its steps and the setups before and after, in one transaction. A record whose run
  // ID is there already changes nothing and counts as stored.
  Sent Insert(const DeviceRecord& record, std::string& error);

  // The runs that match, in the order they started, each with its steps.
  std::optional<std::vector<DeviceRecord>> Find(const RecordQuery& query, std::string& error);

 private:
  struct Connection;
  Connection* connection_ = nullptr;
};

}  // namespace tq58

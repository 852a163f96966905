// Builds without a database client (the Windows build from Debian, which has no libpq for
// it): every database operation says so.
#include "records/Database.h"

namespace tq58 {

namespace {
const char* const NoClient = "this build of the program has no database client (libpq)";
}

struct RecordsDatabase::Connection {};

bool DatabaseAvailable() { return false; }
RecordsDatabase::RecordsDatabase() = default;
RecordsDatabase::~RecordsDatabase() = default;
void RecordsDatabase::Close() {}
bool RecordsDatabase::connected() const { return false; }
bool RecordsDatabase::Connect(const std::string&, std::string& error) {
  error = NoClient;
  return false;
}
std::optional<int> RecordsDatabase::SchemaVersion(std::string& error) {
  error = NoClient;
  return std::nullopt;
}
bool RecordsDatabase::Init(int&, std::string& error) {
  error = NoClient;
  return false;
}
RecordsDatabase::Sent RecordsDatabase::Insert(const DeviceRecord&, std::string& error) {
  error = NoClient;
  return Sent::Unreachable;
}
std::optional<std::vector<DeviceRecord>> RecordsDatabase::Find(const RecordQuery&,
                                                              std::string& error) {
  error = NoClient;
  return std::nullopt;
}

}  // namespace tq58

#pragma once
// The tests' PostgreSQL server (scripts/test-database.sh) and a database of its own per test.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>

namespace tq58::test {

// The server's folder, as the test command names it; none when the tests are run by hand
// without one.
inline std::optional<std::string> TestServer() {
  const char* dir = std::getenv("TQ58_TEST_DATABASE");
  if (!dir || !*dir) return std::nullopt;
  return std::string(dir);
}

#define TQ58_NEEDS_TEST_SERVER()                                                           \
  if (!::tq58::test::TestServer())                                                         \
  GTEST_SKIP() << "no test database server: TQ58_TEST_DATABASE is not set (ctest starts one " \
                  "with scripts/test-database.sh)"

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the server script on a folder; true when it succeeded.
inline bool ServerScript(const std::string& action, const std::string& dir) {
  const std::string command = std::string("'") + TQ58_DATABASE_SCRIPT + "' " + action + " '" + dir + "'";
  return std::system(command.c_str()) == 0;
}

// A database of its own on a server, dropped at the end.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(std::string dir) : dir_(std::move(dir)) {
    std::random_device random;
    name_ = "t" + std::to_string(random()) + std::to_string(random());
    Admin("postgres", "CREATE DATABASE " + name_);
  }
  ~ScratchDatabase() { Admin("postgres", "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  const std::string& dir() const { return dir_; }
  std::string socket() const { return dir_ + "/socket"; }
  std::string password() const { return Slurp(dir_ + "/station-password"); }
  // The superuser's address, and the station account's with or without its password.
  std::string admin() const { return "postgresql:///" + name_ + "?host=" + socket() + "&user=tq58"; }
  std::string station(bool withPassword = true) const {
    return "postgresql://station" + (withPassword ? ":" + password() : std::string()) + "@/" +
           name_ + "?host=" + socket();
  }
  // The rights the README gives a station's account, and the reading ones.
  void GrantStation(bool reading = false) const {
    Exec("GRANT USAGE ON SCHEMA tq58 TO station");
    Exec("GRANT SELECT ON tq58.schema_version TO station");
    Exec("GRANT INSERT ON tq58.runs, tq58.steps TO station");
    if (reading) Exec("GRANT SELECT ON tq58.runs, tq58.steps TO station");
  }
  // A statement of the test's own as the superuser; the first value of its answer.
  std::string Exec(const std::string& sql) const { return Admin(name_, sql); }
  long long Count(const std::string& sql) const { return std::atoll(Exec(sql).c_str()); }

 private:
  std::string Admin(const std::string& database, const std::string& sql) const {
    const std::string address = "host=" + socket() + " user=tq58 dbname=" + database;
    PGconn* conn = PQconnectdb(address.c_str());
    std::string value;
    if (PQstatus(conn) != CONNECTION_OK) {
      ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(conn);
    } else {
      PGresult* result = PQexec(conn, sql.c_str());
      const ExecStatusType status = PQresultStatus(result);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
      else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0 && !PQgetisnull(result, 0, 0))
        value = PQgetvalue(result, 0, 0);
      PQclear(result);
    }
    PQfinish(conn);
    return value;
  }

  std::string dir_, name_;
};

// A server of the test's own, for a test that stops and starts it; stopped and removed at
// the end, also when the test fails.
class OwnServer {
 public:
  OwnServer() {
    std::random_device random;
    dir_ = "/tmp/tq58-own-" + std::to_string(random() % 1000000000u);
    started_ = ServerScript("start", dir_);
  }
  ~OwnServer() { ServerScript("stop", dir_); }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;
  bool started() const { return started_; }
  const std::string& dir() const { return dir_; }
  bool Pause() const { return ServerScript("pause", dir_); }
  bool Resume() const { return ServerScript("resume", dir_); }

 private:
  std::string dir_;
  bool started_ = false;
};

}  // namespace tq58::test

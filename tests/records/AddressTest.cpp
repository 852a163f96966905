// A database's address shown with its password masked, in every form libpq reads one.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

#include "records/Address.h"

namespace tq58::test {
namespace {

// The password libpq reads from an address; empty when it has none or cannot read it.
std::string PasswordLibpqReads(const std::string& address) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
  PQfreemem(error);
  std::string password;
  for (PQconninfoOption* o = options; o && o->keyword; ++o)
    if (std::string(o->keyword) == "password" && o->val) password = o->val;
  PQconninfoFree(options);
  return password;
}

TEST(RecordsAddressTest, APasswordIsMaskedInEveryFormAndNothingElseChanges) {
  const struct {
    std::string address, shown;
  } cases[] = {
      {"postgresql://line3:s3cr3t!@db.plant/records", "postgresql://line3:***@db.plant/records"},
      {"postgres://line3:s3cr3t@db.plant:5433/records?sslmode=verify-full",
       "postgres://line3:***@db.plant:5433/records?sslmode=verify-full"},
      {"postgresql://line3:p%40ss@db/records", "postgresql://line3:***@db/records"},
      {"postgresql://line3:a@b@db/records", "postgresql://line3:***@db/records"},
      {"postgresql://line3@db/records", "postgresql://line3@db/records"},
      {"postgresql://db/records?user=line3&password=s3cr3t&sslmode=require",
       "postgresql://db/records?user=line3&password=***&sslmode=require"},
      {"postgresql://db/records?%70assword=s3cr3t", "postgresql://db/records?%70assword=***"},
      {"postgresql:///records?host=/run/pg&password=s3cr3t",
       "postgresql:///records?host=/run/pg&password=***"},
      {"postgresql://db", "postgresql://db"},
      {"host=db dbname=records user=line3 password=s3cr3t", "host=db dbname=records user=line3 password=***"},
      {"host=db password = 's3 cr\\'3t' user=line3", "host=db password = *** user=line3"},
      {"password=s3\\ cr3t host=db", "password=*** host=db"},
      // What sticks to a quoted value goes with it (libpq refuses such a text).
      {"password='s3'cr3t host=db", "password=*** host=db"},
      {"host=db dbname=records", "host=db dbname=records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const std::string shown = MaskedAddress(c.address);
    EXPECT_EQ(shown, c.shown);
    const std::string password = PasswordLibpqReads(c.address);
    if (!password.empty()) {
      EXPECT_EQ(shown.find(password), std::string::npos) << password;
    }
  }
  EXPECT_TRUE(IsDatabaseAddress("postgresql://db/records"));
  EXPECT_TRUE(IsDatabaseAddress("postgres://db/records"));
  EXPECT_FALSE(IsDatabaseAddress("report.jsonl"));
  EXPECT_FALSE(IsDatabaseAddress("host=db dbname=records"));
}

}  // namespace
}  // namespace tq58::test

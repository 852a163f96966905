// One rule for a device ID and its catalogue, whoever is given them: `tq58ctl id` and a
// station's recipe refuse the same inputs with the same status and say the same reason, with
// the catalogue's line where there is one, before any device is touched.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/TempDir.h"
#include "CtlRun.h"

namespace tq58 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(IdCatalogueRuleTest, TheIdCommandAndTheStationRefuseAlike) {
  struct Case {
    const char* what;
    const char* catalogue;
    const char* id;
    // What both say, after the catalogue's name where it names the catalogue.
    std::string idSays, stationSays;
  };
  const Case cases[] = {
      {"no JSON, on line 3", "{\n  \"DATE\": \"2024\",\n  \"IDS\": [,]\n}\n", "4711",
       ":3: the ID catalogue is no JSON", ":3: the ID catalogue is no JSON"},
      {"cut off", R"({"DATE":)", "4711", ":1: the ID catalogue is no JSON",
       ":1: the ID catalogue is no JSON"},
      {"no list", R"({"DATE": "2024", "IDs": [{"ID": 4711}]})", "4711",
       ": the ID catalogue holds no list \"IDS\"", ": the ID catalogue holds no list \"IDS\""},
      {"an ID above 16 bits", R"({"IDS": [{"ID": 4711}]})", "70000",
       "the ID 70000 lies outside 0 to 65535", "'id' 70000 lies outside 0 to 65535"},
      {"a negative ID", R"({"IDS": [{"ID": 4711}]})", "-1", "the ID -1 lies outside 0 to 65535",
       "'id' -1 lies outside 0 to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir folder;
    const std::string catalogue = folder.Write("ids.json", c.catalogue);
    const std::string recipe = folder.Write(
        "line.toml", std::string("id = ") + c.id + "\ncatalogue = 'ids.json'\n");
    const bool namesTheFile = c.idSays.front() == ':';
    const std::string idSays = (namesTheFile ? catalogue : "") + c.idSays;
    const std::string stationSays = (namesTheFile ? catalogue : "") + c.stationSays;

    for (const bool write : {false, true}) {
      std::vector<std::string> args{"id", catalogue, c.id};
      if (write) args.push_back("--write");
      const CtlRun id = Ctl(Simulated(args));
      EXPECT_EQ(id.status, ExitUsage) << id.err;
      EXPECT_EQ(id.out, "");
      EXPECT_THAT(id.err, HasSubstr(idSays));
    }
    const CtlRun station = Ctl(Simulated({"--yes", "station", recipe, "--count", "1"}));
    EXPECT_EQ(station.status, ExitUsage) << station.out << station.err;
    EXPECT_THAT(station.err, HasSubstr(stationSays));
    EXPECT_THAT(station.out, Not(HasSubstr("Connected")));
  }
}

}  // namespace
}  // namespace tq58

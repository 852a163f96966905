// tq58ctl station: a recipe run on every simulated device plugged in, its report, and the
// recipe's faults found before any device is touched.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

#include "../support/HexFiles.h"
#include "../support/TempDir.h"
#include "CtlRun.h"
#include "session/Session.h"
#include "sim/SimBench.h"

namespace tq58 {
namespace {

using ::testing::HasSubstr;
using test::Counting;
using test::DataRecord;
using test::EndRecord;

struct StationRun {
  CtlRun run;
  std::map<std::uint32_t, std::size_t> frames;  // what each simulated device was sent
  std::map<std::uint32_t, int> ids;             // each device's ID at the end
  Millis clock = -1;                            // the station's own clock at the end
};

StationRun RunStation(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
  StationRun r;
  env.inspect = [&r](Session& s) {
    r.clock = s.clock().Now();
    for (std::uint32_t port = 1; port <= 8; ++port)
      if (const SimDevice* d = s.bench()->FindDevice(port)) {
        r.frames[port] = d->Frames().size();
        r.ids[port] = d->Id();
      }
  };
  r.run.status = RunCtl(args, env);
  r.run.out = out.str();
  r.run.err = err.str();
  return r;
}

// The records of a report, parsed.
std::vector<cJSON*> Records(const std::string& path) {
  std::vector<cJSON*> records;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    cJSON* record = cJSON_Parse(line.c_str());
    EXPECT_NE(record, nullptr) << line;
    if (record) records.push_back(record);
  }
  return records;
}

std::string Text(const cJSON* o, const char* name) {
  const cJSON* item = cJSON_GetObjectItem(o, name);
  return cJSON_IsString(item) ? item->valuestring : "";
}

// A line's recipe with its files in a folder of its own.
struct StationFiles {
  StationFiles() {
    folder.Write("TQ58_V14.hex", DataRecord(0x0000, Counting(64)) + "\n" +
                                     DataRecord(0x0040, Counting(64, 0x40)) + "\n" + EndRecord +
                                     "\n");
    std::string ini = "[settings]\r\nHWID=4660\r\nVersion=132\r\n";
    const int cells[32] = {3, 0, 1, 144, 70, 20, 5, 0, 2, 1, 244, 0, 0, 0, 0, 40,
                           60, 10, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int n = 0; n < 32; ++n) ini += std::to_string(n) + "=" + std::to_string(cells[n]) + "\r\n";
    folder.Write("line4.ini", ini + "Legend=Linie 4\r\n");
    folder.Write("ids.json",
                 R"({"DATE": "2024-03", "IDS": [{"ID": 4711, "TYP": "TQ58-A", "TK": 5, "LEGENDE": "Linie 4"}]})");
    recipe = folder.Write("line4.toml",
                          "firmware = 'TQ58_V14.hex'\nfirmware_version = '1.4'\n"
                          "settings = 'line4.ini'\nid = 4711\ncatalogue = 'ids.json'\n");
    report = folder.File("report.jsonl");
  }
  std::vector<std::string> Station(int adapters, std::vector<std::string> faults,
                                   std::vector<std::string> tail) const {
    std::vector<std::string> args{"--simulate=" + std::to_string(adapters), "--fast", "--yes"};
    for (const std::string& f : faults) args.insert(args.end(), {"--fault", f});
    args.insert(args.end(), {"station", recipe, "--report", report});
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
  }

  test::TempDir folder;
  std::string recipe, report;
};

TEST(StationTest, FourDevicesPluggedInPassAndEachHasItsRecord) {
  const StationFiles f;
  const StationRun r = RunStation(f.Station(4, {}, {"--count", "4"}));
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  EXPECT_THAT(r.run.out, HasSubstr("station: 4 pass, 0 fail"));
  for (std::uint32_t port = 1; port <= 4; ++port) {
    EXPECT_THAT(r.run.out, HasSubstr("[" + std::to_string(port) + "] pass")) << r.run.out;
    EXPECT_EQ(r.ids.at(port), 4711) << port;
  }
  const std::vector<cJSON*> records = Records(f.report);
  ASSERT_EQ(records.size(), 4u);
  std::vector<int> ports;
  for (cJSON* record : records) {
    ports.push_back(cJSON_GetObjectItem(record, "port")->valueint);
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(record, "pass"))) << cJSON_Print(record);
    EXPECT_EQ(cJSON_GetObjectItem(record, "idAfter")->valueint, 4711);
    EXPECT_EQ(Text(record, "firmwareBefore"), "1.3");
    EXPECT_NE(Text(record, "backup"), "");
    std::vector<std::string> steps;
    const cJSON* step = nullptr;
    cJSON_ArrayForEach(step, cJSON_GetObjectItem(record, "steps")) {
      steps.push_back(Text(step, "name"));
      EXPECT_EQ(Text(step, "result"), "pass") << Text(step, "name") << ": " << Text(step, "reason");
    }
    EXPECT_THAT(steps, ::testing::ElementsAre("connect", "firmware", "settings", "id", "verify",
                                              "disconnect"));
    cJSON_Delete(record);
  }
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ(ports, (std::vector<int>{1, 2, 3, 4}));
}

TEST(StationTest, AFirmwareOfTheRecipesVersionIsNotFlashedAgain) {
  const StationFiles f;
  f.folder.Write("line4.toml", "firmware = 'TQ58_V14.hex'\nfirmware_version = '1.3'\n");
  const StationRun r = RunStation(f.Station(1, {}, {"--count", "1"}));
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  const std::vector<cJSON*> records = Records(f.report);
  ASSERT_EQ(records.size(), 1u);
  const cJSON* firmware = cJSON_GetArrayItem(cJSON_GetObjectItem(records[0], "steps"), 1);
  EXPECT_EQ(Text(firmware, "name"), "firmware");
  EXPECT_EQ(Text(firmware, "result"), "skipped");
  cJSON_Delete(records[0]);
}

TEST(StationTest, ADeviceUnpluggedMidwayFailsAndIsTakenAgainWhenItComesBack) {
  const StationFiles f;
  const StationRun r = RunStation(f.Station(3, {"unplug-after=4000@2", "replug-after=90000@2"},
                                   {"--count", "4"}));
  EXPECT_EQ(r.run.status, ExitFailed) << r.run.out << r.run.err;
  EXPECT_THAT(r.run.out, HasSubstr("station: 3 pass, 1 fail"));
  const std::vector<cJSON*> records = Records(f.report);
  ASSERT_EQ(records.size(), 4u) << r.run.out;
  std::vector<std::string> port2;
  for (cJSON* record : records) {
    if (cJSON_GetObjectItem(record, "port")->valueint == 2)
      port2.push_back(cJSON_IsTrue(cJSON_GetObjectItem(record, "pass"))
                          ? "pass"
                          : "fail at " + Text(record, "failedStep"));
    cJSON_Delete(record);
  }
  EXPECT_THAT(port2, ::testing::ElementsAre("fail at firmware", "pass"));
}

TEST(StationTest, ARecipeFaultTouchesNoDeviceAndSaysTheFileAndLine) {
  struct Case {
    std::string file, text, expected;
  };
  const std::vector<Case> cases = {
      {"line4.toml", "firmware = 'TQ58_V14.hex'\nspeed = 3\n", "line4.toml:2:"},
      {"line4.toml", "settings = 'missing.ini'\n", "missing.ini"},
      {"TQ58_V14.hex", ":10000000FFFF\n", "TQ58_V14.hex:1:"},
      {"ids.json", R"({"IDS": [{"ID": 1, "TYP": "X", "TK": 1, "LEGENDE": "Y"}]})", "4711"},
  };
  for (const Case& c : cases) {
    const StationFiles fresh;
    fresh.folder.Write(c.file, c.text);
    const StationRun r = RunStation(fresh.Station(2, {}, {"--count", "2"}));
    EXPECT_EQ(r.run.status, ExitUsage) << c.file << ": " << r.run.err;
    EXPECT_THAT(r.run.err, HasSubstr(c.expected)) << c.file;
    for (const auto& [port, frames] : r.frames) EXPECT_EQ(frames, 0u) << c.file << " port " << port;
    EXPECT_FALSE(std::filesystem::exists(fresh.report)) << c.file;
  }
}

// An output that presses Ctrl-C once a line with `text` has gone out (PrefixedStream flushes
// each line).
class InterruptingBuffer final : public std::stringbuf {
 public:
  explicit InterruptingBuffer(std::string text) : text_(std::move(text)) {}

 protected:
  int sync() override {
    if (!raised_ && str().find(text_) != std::string::npos) {
      raised_ = true;
      std::raise(SIGINT);
    }
    return 0;
  }

 private:
  std::string text_;
  bool raised_ = false;
};

TEST(StationTest, CtrlCEndsEachDeviceAfterItsStepWithARecordThatSaysSo) {
#ifdef _WIN32
  GTEST_SKIP() << "Ctrl-C comes through the console's handler on Windows, not as SIGINT";
#endif
  const StationFiles f;
  std::istringstream in;
  // Pressed once device 1 has connected.
  InterruptingBuffer buffer("[1] Manager software V1.3x is compatible");
  std::ostream out(&buffer);
  std::ostringstream err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
  // No --count: the station runs until Ctrl-C.
  const int status = RunCtl(f.Station(2, {}, {}), env);
  EXPECT_EQ(status, ExitFailed) << buffer.str() << err.str();
  // Device 1 stops before its next step; device 2 stops wherever it is, or has passed.
  const std::vector<cJSON*> records = Records(f.report);
  ASSERT_EQ(records.size(), 2u) << buffer.str();
  int interrupted = 0;
  for (cJSON* record : records) {
    const bool stopped = cJSON_IsTrue(cJSON_GetObjectItem(record, "interrupted"));
    EXPECT_NE(stopped, cJSON_IsTrue(cJSON_GetObjectItem(record, "pass"))) << cJSON_Print(record);
    if (cJSON_GetObjectItem(record, "port")->valueint == 1) {
      EXPECT_TRUE(stopped);
      EXPECT_EQ(Text(record, "failedStep"), "firmware");
      EXPECT_EQ(Text(record, "reason"), "interrupted");
      EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(record, "steps")), 1);
    }
    interrupted += stopped ? 1 : 0;
    cJSON_Delete(record);
  }
  EXPECT_THAT(buffer.str(), HasSubstr("station: " + std::to_string(2 - interrupted) + " pass, " +
                                      std::to_string(interrupted) + " fail"));
}

TEST(StationTest, WithNoDeviceRunningTheStationGoesStraightToTheBenchsNextPlug) {
  // Device 1 passes; its adapter is pulled out 10 minutes on and back 7 ms later, and the
  // device that comes passes too. The station waits for that, not in steps of its look at the
  // bus, and its own clock stands still while a device runs.
  const StationFiles f;
  const StationRun r = RunStation(
      f.Station(1, {"unplug-after=600000@1", "replug-after=600007@1"}, {"--count", "2"}));
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  EXPECT_THAT(r.run.out, HasSubstr("station: 2 pass, 0 fail"));
  EXPECT_EQ(r.clock, 600'007);
}

}  // namespace
}  // namespace tq58

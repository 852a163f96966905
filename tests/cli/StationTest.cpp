// tq58ctl station: a recipe run on every simulated device plugged in, its report, and the
// recipe's faults found before any device is touched.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "../support/HexFiles.h"
#include "../support/TempDir.h"
#include "CtlRun.h"
#include "session/Session.h"
#include "tq58/SetupFields.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimBootloader.h"

namespace tq58 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::Counting;
using test::DataRecord;
using test::EndRecord;

struct StationRun {
  CtlRun run;
  std::map<std::uint32_t, std::size_t> frames;  // what each simulated device was sent
  std::map<std::uint32_t, int> ids;             // each device's ID at the end
  Millis clock = -1;                            // the station's own clock at the end
};

// interactive: the input is a terminal (holding `input`); terminal: the output is one.
StationRun RunStation(const std::vector<std::string>& args, const std::string& input = "",
                      bool interactive = false, bool terminal = false) {
  std::istringstream in(input);
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, interactive, SessionOptions::Preferences::Memory};
  env.outputIsTerminal = terminal;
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
  // The caller owns the returned trees and frees each with cJSON_Delete. A line that does not
  // parse fails the test and is left out; a report that does not exist gives an empty vector,
  // which the callers' size checks catch.
  std::vector<cJSON*> records;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    cJSON* record = cJSON_Parse(line.c_str());
    EXPECT_NE(record, nullptr) << line;
    if (record) records.push_back(record);
  }
  return records;
}

// A missing member, one of another type and a null object all give "", so callers can compare
// without checking first. An expectation of "" would thus not tell absent from empty.
std::string Text(const cJSON* o, const char* name) {
  const cJSON* item = cJSON_GetObjectItem(o, name);
  return cJSON_IsString(item) ? item->valuestring : "";
}

// A setup a line would use: every field inside the editor's range.
constexpr int LineSetup[32] = {1, 10, 12, 40, 60, 20, 80, 10, 90, 8, 8, 8, 0, 0, 0, 20,
                               40, 10, 5, 1, 144, 2, 0, 0, 0, 0, 3, 255, 0, 100, 0, 0};

std::string SettingsText(const int (&cells)[32]) {
  std::string ini = "[settings]\r\nHWID=4660\r\nVersion=132\r\n";
  for (int n = 0; n < 32; ++n) ini += std::to_string(n) + "=" + std::to_string(cells[n]) + "\r\n";
  return ini + "Legend=Linie 4\r\n";
}

// A firmware file; with a version, it carries the simulated firmware's version record.
std::string FirmwareText(std::optional<std::uint8_t> version) {
  std::string text = DataRecord(0x0000, Counting(64)) + "\n" +
                     DataRecord(0x0040, Counting(64, 0x40)) + "\n";
  if (version)
    text += DataRecord(SimVersionRecordAddress,
                       {'T', 'Q', *version, static_cast<std::uint8_t>(0xFF - *version)}) +
            "\n";
  return text + EndRecord + "\n";
}

// A line's recipe with its files in a folder of its own.
struct StationFiles {
  StationFiles() {
    folder.Write("TQ58_V14.hex", FirmwareText(14));
    folder.Write("line4.ini", SettingsText(LineSetup));
    folder.Write("ids.json",
                 R"({"DATE": "2024-03", "IDS": [{"ID": 4711, "TYP": "TQ58-A", "TK": 5, "LEGENDE": "Linie 4"}]})");
    recipe = folder.Write("line4.toml",
                          "firmware = 'TQ58_V14.hex'\nfirmware_version = '1.4'\n"
                          "settings = 'line4.ini'\nid = 4711\ncatalogue = 'ids.json'\n");
    report = folder.File("report.jsonl");
  }
  std::vector<std::string> Station(int adapters, std::vector<std::string> faults,
                                   std::vector<std::string> tail, bool yes = true) const {
    std::vector<std::string> args{"--simulate=" + std::to_string(adapters), "--fast"};
    if (yes) args.push_back("--yes");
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
    EXPECT_EQ(Text(record, "firmwareAfter"), "1.4");
    EXPECT_NE(Text(record, "backup"), "") << r.run.out << r.run.err;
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
  // Replaces the recipe at the path `f.recipe` already holds. Its version now equals the 1.3 the
  // device reports, and it has neither settings nor an ID.
  f.folder.Write("line4.toml", "firmware = 'TQ58_V14.hex'\nfirmware_version = '1.3'\n");
  const StationRun r = RunStation(f.Station(1, {}, {"--count", "1"}));
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  const std::vector<cJSON*> records = Records(f.report);
  ASSERT_EQ(records.size(), 1u);
  // Index 1 is the step after "connect". A skipped step stays in the record, and the run still
  // ends with ExitOk.
  const cJSON* firmware = cJSON_GetArrayItem(cJSON_GetObjectItem(records[0], "steps"), 1);
  EXPECT_EQ(Text(firmware, "name"), "firmware");
  EXPECT_EQ(Text(firmware, "result"), "skipped");
  cJSON_Delete(records[0]);
}

// The screen's lines follow --lang; the report, read by scripts and other programs, gives its
// reasons in the same words whatever the language of the station that wrote it.
TEST(StationTest, TheReportsReasonsAreTheSameInEveryLanguage) {
  struct Said {
    std::string skipped, failed;  // the reasons in the report
    std::vector<std::string> out;
  };
  const auto run = [](bool german) {
    const StationFiles f;
    f.folder.Write("line4.toml", "firmware = 'TQ58_V14.hex'\nfirmware_version = '1.3'\n");
    Said said;
    for (const bool fail : {false, true}) {
      std::vector<std::string> args = f.Station(1, fail ? std::vector<std::string>{"silent"}
                                                         : std::vector<std::string>{},
                                                {"--count", "1"});
      if (german) args = InGerman(args);
      const StationRun r = RunStation(args);
      const std::vector<std::string> lines = r.run.OutLines();
      said.out.insert(said.out.end(), lines.begin(), lines.end());
    }
    const std::vector<cJSON*> records = Records(f.report);
    EXPECT_EQ(records.size(), 2u);
    if (records.size() == 2) {
      said.skipped = Text(cJSON_GetArrayItem(cJSON_GetObjectItem(records[0], "steps"), 1), "reason");
      said.failed = Text(records[1], "reason");
    }
    for (cJSON* record : records) cJSON_Delete(record);
    return said;
  };
  const Said german = run(true), english = run(false);
  EXPECT_NE(english.skipped, "");
  EXPECT_NE(english.failed, "");
  EXPECT_EQ(german.skipped, english.skipped);
  EXPECT_EQ(german.failed, english.failed);
  EXPECT_THAT(english.out, ::testing::Contains("[1] fail at connect: " + english.failed));
  EXPECT_THAT(german.out, ::testing::Contains("[1] nicht bestanden bei connect: NICHT verbunden(1) !"));
}

// Four results from three devices: ports 1 and 3 give one each and port 2 gives two, a failure and
// then a pass. The later pass does not make up for the failure, so the run ends with ExitFailed.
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
  // The entries keep the report's order, so this also demands that the failure was recorded before
  // the pass.
  EXPECT_THAT(port2, ::testing::ElementsAre("fail at firmware", "pass"));
}

TEST(StationTest, ARecipeFaultTouchesNoDeviceAndSaysTheFileAndLine) {
  struct Case {
    std::string file, text, expected;
  };
  const std::vector<Case> cases = {
      {"line4.toml", "firmware = 'TQ58_V14.hex'\nspeed = 3\n", "line4.toml:2:"},
      {"line4.toml", "settings = 'missing.ini'\n", "missing.ini"},
      {"line4.ini", R"({"settings": {"0": 3}})",
       "line4.ini: not a settings file: it holds no section [settings]"},
      {"line4.ini", std::string("[settings]\r\n0=3\r\n\0\0\0\0", 20),
       "line4.ini: not a settings file: it is not a text file"},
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
    // The buffer keeps the whole output, so the text is found again at each later flush; `raised_`
    // limits it to one signal. It is set before raise(), which runs the handler before it returns.
    if (!raised_ && str().find(text_) != std::string::npos) {
      raised_ = true;
      std::raise(SIGINT);
    }
    // Returning -1 would set the stream's error state and cut off the output that follows.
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
    // Exactly one of the two has to hold: a device has either passed or been interrupted.
    EXPECT_NE(stopped, cJSON_IsTrue(cJSON_GetObjectItem(record, "pass"))) << cJSON_Print(record);
    if (cJSON_GetObjectItem(record, "port")->valueint == 1) {
      EXPECT_TRUE(stopped);
      EXPECT_EQ(Text(record, "failedStep"), "firmware");
      EXPECT_EQ(Text(record, "reason"), "interrupted");
      // "connect" is the single step on record: "firmware" is named as the failed step but was
      // never started.
      EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(record, "steps")), 1);
    }
    interrupted += stopped ? 1 : 0;
    cJSON_Delete(record);
  }
  // How far device 2 gets is open, so the totals are derived from the records: "1 pass, 1 fail" if
  // it finished, "0 pass, 2 fail" if it was stopped too.
  EXPECT_THAT(buffer.str(), HasSubstr("station: " + std::to_string(2 - interrupted) + " pass, " +
                                      std::to_string(interrupted) + " fail"));
}

// Each record's port with its record, parsed; the caller owns nothing (they are freed here).
std::map<int, std::vector<std::string>> RecordsByPort(
    const std::string& path, const std::function<std::string(const cJSON*)>& take) {
  std::map<int, std::vector<std::string>> byPort;
  for (cJSON* record : Records(path)) {
    byPort[cJSON_GetObjectItem(record, "port")->valueint].push_back(take(record));
    cJSON_Delete(record);
  }
  return byPort;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// Every question the recipe implies comes once, before any device is touched; what the
// answer is decides whether any device is touched at all.
TEST(StationTest, TheRecipesQuestionsAreAskedOnceBeforeAnyDeviceIsTouched) {
  struct Case {
    std::string what;
    bool yes, interactive;
    std::string input;
    int status;
    bool touched;
  };
  const std::vector<Case> cases = {
      {"no terminal and no --yes", false, false, "", ExitUsage, false},
      {"answered No", false, true, "n\n", ExitFailed, false},
      {"answered Yes", false, true, "y\n", ExitOk, true},
      {"--yes", true, false, "", ExitOk, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StationFiles f;
    f.folder.Write("line4.toml",
                   "firmware = 'TQ58_V14.hex'\nfirmware_version = '1.4'\n"
                   "settings = 'line4.ini'\nid = 4711\ncatalogue = 'ids.json'\n"
                   "calibrate = ['REF', 'DAC_MAX', 'REF']\n");
    const StationRun r =
        RunStation(f.Station(2, {}, {"--count", "2"}, c.yes), c.input, c.interactive);
    EXPECT_EQ(r.run.status, c.status) << r.run.out << r.run.err;
    // One confirmation, naming each question the steps put (the update's, the transfer's, the
    // ID's, each calibration's once), ahead of every line of the devices.
    // (--yes shows what it answers, without the question.)
    EXPECT_EQ(Count(r.run.err, "Start the station with this recipe?"), c.yes ? 0u : 1u)
        << r.run.err;
    EXPECT_EQ(Count(r.run.err, "the station answers these questions with Yes"), 1u);
    EXPECT_EQ(Count(r.run.err, "[y/N]"), c.interactive ? 1u : 0u) << r.run.err;
    for (const char* question :
         {"The update is carried out at your own risk", "Are all settings to be transferred?",
          "Should the entered ID be transferred?", "Do you want to match DAC Max ?",
          "Do you want to match the reference value ?"})
      EXPECT_EQ(Count(r.run.err, question), 1u) << question << "\n" << r.run.err;
    if (c.status == ExitUsage) {
      EXPECT_THAT(r.run.err, HasSubstr("no terminal to ask on"));
    }
    for (const auto& [port, frames] : r.frames)
      EXPECT_EQ(frames > 0, c.touched) << "port " << port << " " << frames;
    EXPECT_EQ(std::filesystem::exists(f.report), c.touched);
    if (c.touched) {
      // Nothing was asked in the middle of a run, and nothing refused.
      EXPECT_THAT(r.run.out, Not(HasSubstr("answered No"))) << r.run.out;
      EXPECT_THAT(r.run.out, HasSubstr("station: 2 pass, 0 fail"));
    }
  }
}

// --port names the adapters the station provisions; the others are never touched.
TEST(StationTest, OnlyTheAdaptersPortNamesAreProvisioned) {
  struct Case {
    std::string port;
    std::string count;
    std::vector<int> provisioned;
  };
  const std::vector<Case> cases = {
      {"2", "1", {2}},
      {"1,3", "2", {1, 3}},
      {"all", "3", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("--port " + c.port);
    const StationFiles f;
    std::vector<std::string> args = f.Station(3, {}, {"--count", c.count});
    args.insert(args.begin(), {"--port", c.port});
    const StationRun r = RunStation(args);
    EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
    std::vector<int> ports;
    for (const auto& [port, records] :
         RecordsByPort(f.report, [](const cJSON*) { return std::string(); })) {
      EXPECT_EQ(records.size(), 1u) << port;
      ports.push_back(port);
    }
    EXPECT_EQ(ports, c.provisioned);
    for (const auto& [port, frames] : r.frames) {
      const bool named = std::find(c.provisioned.begin(), c.provisioned.end(),
                                   static_cast<int>(port)) != c.provisioned.end();
      EXPECT_EQ(frames > 0, named) << "port " << port;
    }
  }
}

// A setup the editor would change before it goes out is a fault of the recipe: every field
// with its value and range, and no device touched.
TEST(StationTest, ASettingsFileOutsideTheEditorsRangeIsARecipeFault) {
  const StationFiles f;
  int cells[32];
  std::copy(std::begin(LineSetup), std::end(LineSetup), std::begin(cells));
  cells[3] = 144;   // W1Min
  cells[10] = 244;  // W2Hyst
  cells[19] = 0;    // RefStartMin 0: never written, corrected to the default
  cells[20] = 0;
  f.folder.Write("line4.ini", SettingsText(cells));
  const StationRun r = RunStation(f.Station(2, {}, {"--count", "2"}));
  EXPECT_EQ(r.run.status, ExitUsage) << r.run.err;
  EXPECT_THAT(r.run.err, HasSubstr("line4.ini: "));
  EXPECT_THAT(r.run.err, HasSubstr("W1Min 144 lies outside 0 to 100"));
  EXPECT_THAT(r.run.err, HasSubstr("W2Hyst 244 lies outside 4 to 80"));
  EXPECT_THAT(r.run.err, HasSubstr("RefStartMin 0 would be corrected to " +
                                   std::to_string(DefaultRefStartMin)));
  EXPECT_THAT(r.run.err, Not(HasSubstr("W1Max")));
  for (const auto& [port, frames] : r.frames) EXPECT_EQ(frames, 0u) << "port " << port;
  EXPECT_FALSE(std::filesystem::exists(f.report));
}

// After an update the device must report the recipe's version; one that does not fails.
TEST(StationTest, AnUpdateThatLeavesAnotherVersionFailsTheDevice) {
  struct Case {
    std::string what;
    std::optional<std::uint8_t> fileVersion;  // the firmware file's version record
    bool pass;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"the recipe's version", 14, true, "1.4"},
      {"another version", 15, false, "1.5"},
      {"no version record: the device keeps its own", std::nullopt, false, "1.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StationFiles f;
    f.folder.Write("TQ58_V14.hex", FirmwareText(c.fileVersion));
    const StationRun r = RunStation(f.Station(1, {}, {"--count", "1"}));
    EXPECT_EQ(r.run.status, c.pass ? ExitOk : ExitFailed) << r.run.out << r.run.err;
    const std::vector<cJSON*> records = Records(f.report);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(cJSON_IsTrue(cJSON_GetObjectItem(records[0], "pass")), c.pass);
    EXPECT_EQ(Text(records[0], "firmwareAfter"), c.after);
    if (!c.pass) {
      EXPECT_EQ(Text(records[0], "failedStep"), "firmware");
      EXPECT_THAT(Text(records[0], "reason"),
                  HasSubstr("reports version " + c.after + " instead of 1.4"));
    }
    cJSON_Delete(records[0]);
  }
}

// A device that comes back after its update reports the recipe's version and is not flashed
// again.
TEST(StationTest, ADeviceBackAfterItsUpdateIsNotFlashedAgain) {
  const StationFiles f;
  // Unplugged well after its first run, plugged in again.
  const StationRun r = RunStation(
      f.Station(1, {"unplug-after=60000@1", "replug-after=90000@1"}, {"--count", "2"}));
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  const auto runs = RecordsByPort(f.report, [](const cJSON* record) {
    return Text(record, "firmwareBefore") + " " +
           Text(cJSON_GetArrayItem(cJSON_GetObjectItem(record, "steps"), 1), "result") + " " +
           Text(record, "firmwareAfter");
  });
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_THAT(runs.at(1), ::testing::ElementsAre("1.3 pass 1.4", "1.4 skipped 1.4"));
}

// idAfter is the ID the device holds when its run ends, also when a step after the ID fails.
TEST(StationTest, IdAfterIsTheIdTheDeviceHoldsAtTheEnd) {
  const StationFiles f;
  f.folder.Write("line4.toml",
                 "settings = 'line4.ini'\nid = 4711\ncatalogue = 'ids.json'\n"
                 "calibrate = ['REF']\n");
  const StationRun r =
      RunStation(f.Station(3, {"calibration-ack=0x55@3"}, {"--count", "3"}));
  EXPECT_EQ(r.run.status, ExitFailed) << r.run.out << r.run.err;
  const auto records = RecordsByPort(f.report, [](const cJSON* record) {
    const cJSON* id = cJSON_GetObjectItem(record, "idAfter");
    return (cJSON_IsTrue(cJSON_GetObjectItem(record, "pass")) ? "pass " : "fail at " +
            Text(record, "failedStep") + " ") +
           (cJSON_IsNumber(id) ? std::to_string(id->valueint) : "null");
  });
  ASSERT_EQ(records.size(), 3u);
  for (const auto& [port, lines] : records) {
    ASSERT_EQ(lines.size(), 1u);
    const std::string id = std::to_string(r.ids.at(static_cast<std::uint32_t>(port)));
    EXPECT_EQ(lines[0], (port == 3 ? "fail at calibrate REF " : "pass ") + id) << port;
  }
  EXPECT_EQ(r.ids.at(3), 4711);
}

// On a terminal the running count is one line rewritten in place and the last count comes
// once; a pipe gets the log's lines and the last count, without carriage returns.
TEST(StationTest, TheRunningCountIsRewrittenInPlaceOnATerminalOnly) {
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    const StationFiles f;
    const StationRun r = RunStation(f.Station(3, {}, {"--count", "3"}), "", false, terminal);
    EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
    // What the screen shows: each line as the last carriage return in it leaves it, blanks
    // at its end gone.
    std::vector<std::string> shown;
    std::istringstream lines(r.run.out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t cr = line.rfind('\r');
      std::string visible = cr == std::string::npos ? line : line.substr(cr + 1);
      while (!visible.empty() && visible.back() == ' ') visible.pop_back();
      shown.push_back(visible);
    }
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& l) { return l.rfind("station: ", 0) == 0; }),
              1)
        << r.run.out;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "station: 3 pass, 0 fail");
    EXPECT_EQ(Count(r.run.out, "\r") > 0, terminal);
    if (terminal) {
      // Each count was shown in its turn, the device lines above it.
      for (const char* count : {"station: 1 pass, 0 fail", "station: 2 pass, 0 fail"})
        EXPECT_THAT(r.run.out, HasSubstr(count));
      EXPECT_THAT(r.run.err, Not(HasSubstr("station:")));
    }
    for (int port = 1; port <= 3; ++port)
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "[" + std::to_string(port) + "] pass"), 1)
          << r.run.out;
  }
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

// A line that never stops: the bench swaps each device the station is done with for a new one,
// and the station goes on until --count. Each device is its own run, with its own run ID.
TEST(StationTest, ALineOfSwappedDevicesRunsUntilTheCount) {
  const StationFiles f;
  const StationRun r = RunStation(f.Station(8, {"swap-after=3000"}, {"--count", "20", "--station", "line-4"}));
  EXPECT_EQ(r.run.status, ExitOk) << r.run.out << r.run.err;
  EXPECT_THAT(r.run.out, HasSubstr("station: 20 pass, 0 fail"));
  const std::vector<cJSON*> records = Records(f.report);
  ASSERT_EQ(records.size(), 20u);
  std::set<int> before;
  std::set<std::string> runs;
  for (cJSON* record : records) {
    before.insert(cJSON_GetObjectItem(record, "idBefore")->valueint);
    runs.insert(Text(record, "uuid"));
    EXPECT_EQ(Text(record, "station"), "line-4");
    EXPECT_EQ(Text(record, "firmwareBefore"), "1.3") << "each one as from the factory";
    EXPECT_EQ(cJSON_GetObjectItem(record, "idAfter")->valueint, 4711);
    cJSON_Delete(record);
  }
  EXPECT_EQ(before.size(), 20u) << "twenty devices";
  EXPECT_EQ(runs.size(), 20u);
}

}  // namespace
}  // namespace tq58

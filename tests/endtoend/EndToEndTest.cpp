// The built tq58ctl, run as a production script runs it: a child process with its arguments, its
// exit status, standard output and standard error. The same cases against the simulated device
// or against the real adapter and device that TQ58_TEST_PORT names (Lane.h). On a real device
// nothing is changed: the one write puts back the setup just read, and only after checking that
// it is exactly what the device holds.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Lane.h"
#include "Subprocess.h"
#include "support/TempDir.h"

namespace tq58::endtoend {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The program's own (German) texts, as --lang de prints them.
const std::regex ConnectedLine(R"(Mit Gerät verbunden\. ID: (\d+))");
const std::regex VersionLine(R"(Gerät V(\d+)\.(\d))");
const std::regex BackupLine(R"(Einstellungen des Geräts gesichert: (.+))");
const std::regex CellLine(R"(Adr:(\d+) -> 0x([0-9A-F]{2}) \((\d+)\))");
const std::regex CounterLine(R"(Anzahl Update: (\d+))");
const std::regex PortLine(R"((\d+)\. port-ID: (\d+))");
const std::regex PortsFoundLine(R"((\d+) Ports gefunden:)");
const std::string NoChange = "keine Änderung";
const std::string Transferred = "Die Einstellungen wurden übertragen!";

// The program under test: the one TQ58_TEST_CTL names (the Windows build's copy beside the
// stand-in D2XX library), else the one built beside the cases.
std::string Program() {
  const char* named = std::getenv("TQ58_TEST_CTL");
  return named != nullptr && *named != '\0' ? named : TQ58CTL;
}

struct Ran : Finished {
  std::vector<std::string> args;

  std::string Describe() const {
    std::string text = "tq58ctl";
    for (const std::string& a : args) text += " " + a;
    text += "\n  status " + std::to_string(status);
    if (signal != 0) text += ", ended by signal " + std::to_string(signal);
    if (!startError.empty()) text += ", not started: " + startError;
    return text + "\n--- stdout\n" + out + "--- stderr\n" + err + "---";
  }
};

::testing::AssertionResult Exited(const Ran& run, int status) {
  if (run.startError.empty() && run.signal == 0 && run.status == status)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected status " << status << ":\n" << run.Describe();
}

// The first line that matches as a whole: the line, then its groups.
using Groups = std::vector<std::string>;
std::optional<Groups> FindLine(const std::vector<std::string>& lines, const std::regex& re) {
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, re)) return Groups(m.begin(), m.end());
  }
  return std::nullopt;
}

std::vector<int> Numbers(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream s(text);
  for (int n = 0; s >> n;) numbers.push_back(n);
  return numbers;
}

struct JsonDeleter {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// `read --json`: the object, its names in order (`cells` first) and its numbers.
struct JsonReport {
  std::vector<int> cells;
  std::vector<std::pair<std::string, double>> fields;  // every name but `cells`, in order
  double Field(const std::string& name) const {
    for (const auto& [n, v] : fields)
      if (n == name) return v;
    return -1;
  }
};

// Empty, and a problem said, when the text is not exactly one object of plain numbers with the
// 32 cells.
std::optional<JsonReport> ParseJsonReport(const std::string& text, std::string& problem) {
  const char* end = nullptr;
  const Json root(cJSON_ParseWithLengthOpts(text.c_str(), text.size(), &end, false));
  if (!root || !cJSON_IsObject(root.get())) {
    problem = "not a JSON object";
    return std::nullopt;
  }
  if (!std::all_of(end, text.c_str() + text.size(),
                   [](char c) { return std::isspace(static_cast<unsigned char>(c)); })) {
    problem = "more than the object";
    return std::nullopt;
  }
  JsonReport report;
  const cJSON* first = root->child;
  if (first == nullptr || std::string(first->string) != "cells" || !cJSON_IsArray(first)) {
    problem = "`cells` is not the first member, an array";
    return std::nullopt;
  }
  for (const cJSON* c = first->child; c != nullptr; c = c->next) {
    if (!cJSON_IsNumber(c) || c->valuedouble < 0 || c->valuedouble > 255 ||
        c->valuedouble != c->valueint) {
      problem = "a cell that is not a number 0 to 255";
      return std::nullopt;
    }
    report.cells.push_back(c->valueint);
  }
  if (report.cells.size() != 32) {
    problem = std::to_string(report.cells.size()) + " cells, not 32";
    return std::nullopt;
  }
  for (const cJSON* f = first->next; f != nullptr; f = f->next) {
    if (!cJSON_IsNumber(f) ||
        f->valuedouble != static_cast<double>(static_cast<long>(f->valuedouble))) {
      problem = std::string("`") + f->string + "` is not a whole number";
      return std::nullopt;
    }
    report.fields.emplace_back(f->string, f->valuedouble);
  }
  return report;
}

// `read` in German: the log, then "Einstellungen:", the fields in their units, "Messwerte:",
// the numbers, "Zellen:" and the 32 cells on one line, the last.
struct TextReport {
  std::vector<std::string> log;
  std::vector<std::pair<std::string, std::string>> setup, live;
  std::vector<int> cells;
};

std::optional<TextReport> ParseTextReport(const std::vector<std::string>& lines,
                                          std::string& problem) {
  static const std::regex field(R"(  (\w+):\s+(\S.*))");
  TextReport report;
  enum { Log, Setup, Live, Cells, End } section = Log;
  for (const std::string& line : lines) {
    std::smatch m;
    if (section == Log && line == "Einstellungen:") {
      section = Setup;
    } else if (section == Log) {
      report.log.push_back(line);
    } else if (section == Setup && line == "Messwerte:") {
      section = Live;
    } else if (section == Live && line == "Zellen:") {
      section = Cells;
    } else if ((section == Setup || section == Live) && std::regex_match(line, m, field)) {
      (section == Setup ? report.setup : report.live).emplace_back(m[1], m[2]);
    } else if (section == Cells && line.rfind("  ", 0) == 0) {
      report.cells = Numbers(line);
      section = End;
    } else {
      problem = "unexpected line: '" + line + "'";
      return std::nullopt;
    }
  }
  if (section != End || report.setup.empty() || report.live.empty() || report.cells.size() != 32) {
    problem = "not the log, Einstellungen:, Messwerte: and 32 Zellen:";
    return std::nullopt;
  }
  return report;
}

// The 32 cells of a settings file ("<n>=<value>"); empty when one is missing.
std::optional<std::vector<int>> SettingsFileCells(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::map<int, int> cells;
  static const std::regex entry(R"((\d+)=(\d+)\r?)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, entry) && std::stoi(m[1]) < 32)
      cells[std::stoi(m[1])] = std::stoi(m[2]);
  }
  if (cells.size() != 32) return std::nullopt;
  std::vector<int> values;
  for (const auto& [cell, value] : cells) values.push_back(value);
  return values;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const Lane& lane = CurrentLane();
    if (lane.kind == Lane::Kind::Skipped) GTEST_SKIP() << lane.message;
    if (lane.kind == Lane::Kind::Invalid) GTEST_FAIL() << lane.message;
    ASSERT_FALSE(home_.path().empty()) << "no temporary folder";
    std::cout << "tq58ctl " << ::testing::PrintToString(lane.Arguments()) << ", port ID "
              << lane.port << "\n";
  }

  const Lane& lane() const { return CurrentLane(); }

  // tq58ctl with these arguments as they stand, after the lane's backend (--simulate --fast,
  // or nothing); the port and the language are the case's to give.
  Ran Raw(std::vector<std::string> args) const {
    std::vector<std::string> all = lane().backend;
    all.insert(all.end(), args.begin(), args.end());
    Ran run;
    static_cast<Finished&>(run) = RunProgram(Program(), all, Environment());
    run.args = std::move(all);
    return run;
  }

  // tq58ctl on the lane's device, in German (the program's own texts).
  Ran Ctl(std::vector<std::string> args) const {
    std::vector<std::string> all{"--lang", "de"};
    if (lane().portNamed) all.insert(all.end(), {"--port", std::to_string(lane().port)});
    all.insert(all.end(), args.begin(), args.end());
    return Raw(std::move(all));
  }

  // The device's read-out as `read --json` gives it; fails the case when it cannot.
  JsonReport ReadJson() const {
    const Ran run = Ctl({"read", "--json"});
    EXPECT_TRUE(Exited(run, 0));
    std::string problem;
    const std::optional<JsonReport> report = ParseJsonReport(run.out, problem);
    EXPECT_TRUE(report) << problem << "\n" << run.Describe();
    return report.value_or(JsonReport{});
  }

  // Where the backups and everything else of the user's go: the temporary folder, never the
  // home of whoever runs the tests. The state folder is XDG_STATE_HOME on Linux and
  // %LOCALAPPDATA% on Windows, both with tq58 in it.
  std::map<std::string, std::string> Environment() const {
    const std::filesystem::path home = home_.path();
    return {{"HOME", home.string()},
            {"LOCALAPPDATA", (home / "state").string()},
            {"XDG_STATE_HOME", (home / "state").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CACHE_HOME", (home / "cache").string()}};
  }
  std::filesystem::path BackupFolder() const { return home_.path() / "state" / "tq58" / "backups"; }
  std::string File(const std::string& name) const { return home_.File(name); }

 private:
  test::TempDir home_;
};

TEST_F(EndToEnd, PortsListsTheAddressedPort) {
  const Ran run = Ctl({"ports"});
  ASSERT_TRUE(Exited(run, 0));
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_GE(lines.size(), 3u) << run.Describe();
  EXPECT_EQ(lines.front(), "------ Suche Ports ------");
  std::smatch found;
  ASSERT_TRUE(std::regex_match(lines[1], found, PortsFoundLine)) << run.Describe();
  EXPECT_EQ(lines.back(), std::string(35, '-'));
  // As many numbered lines as it says it found, then the rule.
  const std::size_t count = std::stoul(found[1]);
  ASSERT_EQ(lines.size(), count + 3) << run.Describe();
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < count; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i + 2], m, PortLine)) << lines[i + 2];
    EXPECT_EQ(std::stoul(m[1]), i + 1);
    ids.push_back(m[2]);
  }
  EXPECT_THAT(ids, Contains(std::to_string(lane().port)));
}

TEST_F(EndToEnd, ConnectSaysTheDeviceItReadsOut) {
  const Ran run = Ctl({"connect"});
  ASSERT_TRUE(Exited(run, 0));
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_FALSE(lines.empty()) << run.Describe();
  std::smatch connected;
  ASSERT_TRUE(std::regex_match(lines.front(), connected, ConnectedLine)) << run.Describe();
  EXPECT_TRUE(FindLine(lines, VersionLine)) << run.Describe();
  // The connect reads out quietly: no report.
  EXPECT_THAT(lines, Not(Contains("Einstellungen:")));

  const JsonReport device = ReadJson();
  EXPECT_EQ(std::stod(connected[1]), device.Field("DeviceId"));
}

TEST_F(EndToEnd, VersionSaysTheDevicesFirmwareVersion) {
  const Ran run = Ctl({"version"});
  ASSERT_TRUE(Exited(run, 0));
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = run.OutLines();
  const std::optional<Groups> version = FindLine(lines, VersionLine);
  ASSERT_TRUE(version) << run.Describe();
  // What the manager software must be follows the version line: compatible, or not.
  const std::regex required(
      R"(Manager-Software V1\.3x ist kompatibel|Falsche Manager-Software Version, benötige V\d+\.\dx !!!)");
  EXPECT_TRUE(FindLine(lines, required)) << run.Describe();
  EXPECT_THAT(lines, Not(Contains("Einstellungen:")));

  // The read-out carries the same firmware version, as one number (13 for V1.3).
  const JsonReport device = ReadJson();
  EXPECT_EQ(std::stoi((*version)[1]) * 10 + std::stoi((*version)[2]), device.Field("FwVersion"))
      << run.Describe();
}

TEST_F(EndToEnd, ReadAndReadJsonSayTheSame) {
  const Ran text = Ctl({"read"});
  const Ran json = Ctl({"read", "--json"});
  ASSERT_TRUE(Exited(text, 0));
  ASSERT_TRUE(Exited(json, 0));
  EXPECT_EQ(text.err, "");

  std::string problem;
  const std::optional<TextReport> t = ParseTextReport(text.OutLines(), problem);
  ASSERT_TRUE(t) << problem << "\n" << text.Describe();
  const std::optional<JsonReport> j = ParseJsonReport(json.out, problem);
  ASSERT_TRUE(j) << problem << "\n" << json.Describe();

  // With --json, the log goes to standard error and the object stands alone.
  const std::vector<std::string> log = json.ErrLines();
  ASSERT_FALSE(log.empty()) << json.Describe();
  std::smatch connected;
  ASSERT_TRUE(std::regex_match(log.front(), connected, ConnectedLine)) << json.Describe();
  EXPECT_EQ(std::stod(connected[1]), j->Field("DeviceId"));
  EXPECT_EQ(t->log, log);

  // The same names in the same order: the setup fields, then the live values.
  std::vector<std::string> textNames, jsonNames;
  for (const auto& [name, value] : t->setup) textNames.push_back(name);
  for (const auto& [name, value] : t->live) textNames.push_back(name);
  for (const auto& [name, value] : j->fields) jsonNames.push_back(name);
  EXPECT_EQ(textNames, jsonNames);

  // The setup is what the device holds: the same in both read-outs.
  EXPECT_EQ(t->cells, j->cells);
  // A field whose text is a plain number (or a percentage) is that number in the object; a
  // field in another unit ("100ms", "PNP") is its editor's position there and is not compared.
  const std::regex plain(R"((\d+)%?)");
  int compared = 0;
  for (const auto& [name, value] : t->setup) {
    std::smatch m;
    if (!std::regex_match(value, m, plain)) continue;
    EXPECT_EQ(std::stod(m[1]), j->Field(name)) << name << ": " << value;
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no setup field reads as a plain number";
  // The live values change between two read-outs; what the device is does not.
  for (const auto& [name, value] : t->live) {
    EXPECT_EQ(Numbers(value).size(), 1u) << name << ": " << value;
    if (name == "DeviceId" || name == "FwVersion" || name == "MgrVersion") {
      EXPECT_EQ(std::stod(value), j->Field(name)) << name;
    }
  }
}

// The one case that writes: the setup goes back exactly as it was read, after every check that
// it is that setup and that nothing would change. Any doubt stops the case before the write.
TEST_F(EndToEnd, SavedSetupSentBackChangesNothing) {
  const JsonReport before = ReadJson();
  ASSERT_FALSE(HasFailure()) << "no read-out to compare the file with: nothing is sent";
  const std::string file = File("setup.ini");

  const Ran save = Ctl({"save", file});
  ASSERT_TRUE(Exited(save, 0));
  ASSERT_EQ(save.err, "");
  const std::optional<std::vector<int>> saved = SettingsFileCells(file);
  ASSERT_TRUE(saved) << "the saved file lacks cells:\n" << save.Describe();
  ASSERT_EQ(*saved, before.cells)
      << "the saved setup is not what the device holds (a value the editor cannot hold?); "
         "sending it would change the device, so it is not sent";

  const Ran dryRun = Ctl({"send", file, "--dry-run"});
  ASSERT_TRUE(Exited(dryRun, 0));
  ASSERT_EQ(dryRun.err, "") << "a value outside the editor's range:\n" << dryRun.Describe();
  ASSERT_FALSE(dryRun.OutLines().empty());
  ASSERT_EQ(dryRun.OutLines().back(), NoChange) << dryRun.Describe();

  const Ran send = Ctl({"--yes", "send", file});
  ASSERT_TRUE(Exited(send, 0));
  const std::vector<std::string> lines = send.OutLines();
  EXPECT_THAT(lines, Contains(Transferred)) << send.Describe();
  // The question's details, answered by --yes, go to standard error.
  EXPECT_EQ(send.ErrLines(), std::vector<std::string>{NoChange}) << send.Describe();
  // The setup before the write is kept in the temporary state folder.
  const std::optional<Groups> backup = FindLine(lines, BackupLine);
  ASSERT_TRUE(backup) << send.Describe();
  const std::filesystem::path backupFile = (*backup)[1];
  EXPECT_EQ(backupFile.string().rfind((BackupFolder() / "").string(), 0), 0u)
      << backupFile << " is not below " << BackupFolder();
  EXPECT_EQ(SettingsFileCells(backupFile), before.cells) << backupFile;
  const Ran backups = Ctl({"backups"});
  EXPECT_TRUE(Exited(backups, 0));
  EXPECT_THAT(backups.out, HasSubstr(backupFile.string()));

  const Ran diff = Ctl({"diff", file});
  ASSERT_TRUE(Exited(diff, 0));
  EXPECT_EQ(diff.err, "");
  ASSERT_FALSE(diff.OutLines().empty());
  EXPECT_EQ(diff.OutLines().back(), NoChange) << diff.Describe();
  EXPECT_EQ(ReadJson().cells, before.cells);
}

TEST_F(EndToEnd, CellsAgreeWithTheReadOutsSetup) {
  const JsonReport device = ReadJson();
  const Ran run = Ctl({"cells", "0", "31"});
  ASSERT_TRUE(Exited(run, 0));
  EXPECT_EQ(run.err, "");
  std::vector<int> cells;
  for (const std::string& line : run.OutLines()) {
    std::smatch m;
    if (!std::regex_match(line, m, CellLine)) continue;
    EXPECT_EQ(std::stoi(m[1]), static_cast<int>(cells.size())) << line;
    EXPECT_EQ(std::stoi(m[2], nullptr, 16), std::stoi(m[3])) << line;
    cells.push_back(std::stoi(m[3]));
  }
  EXPECT_EQ(cells, device.cells) << run.Describe();
}

TEST_F(EndToEnd, CounterSaysTheUpdateCountersCell) {
  const Ran run = Ctl({"counter"});
  ASSERT_TRUE(Exited(run, 0));
  EXPECT_EQ(run.err, "");
  const std::optional<Groups> counter = FindLine(run.OutLines(), CounterLine);
  ASSERT_TRUE(counter) << run.Describe();

  // The counter is cell 255, as the memory editor reads it.
  const Ran cell = Ctl({"cells", "255", "255"});
  ASSERT_TRUE(Exited(cell, 0));
  const std::optional<Groups> value = FindLine(cell.OutLines(), CellLine);
  ASSERT_TRUE(value) << cell.Describe();
  EXPECT_EQ((*value)[1], "255");
  EXPECT_EQ((*value)[3], (*counter)[1]) << run.Describe() << "\n" << cell.Describe();
}

TEST_F(EndToEnd, DisconnectLeavesTheDeviceInItsOperatingMode) {
  // Connected, the device is in its configuration mode; the disconnect restarts it.
  ASSERT_TRUE(Exited(Ctl({"connect"}), 0));
  const Ran run = Ctl({"disconnect"});
  ASSERT_TRUE(Exited(run, 0));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.OutLines(),
            std::vector<std::string>{"Verbindung getrennt, Gerät im Betriebsmodus !"});
}

TEST_F(EndToEnd, APortNotListedFailsWithStatus1AndItsReason) {
  const Ran ports = Ctl({"ports"});
  ASSERT_TRUE(Exited(ports, 0));
  std::vector<std::string> listed;
  for (const std::string& line : ports.OutLines()) {
    std::smatch m;
    if (std::regex_match(line, m, PortLine)) listed.push_back(m[2]);
  }
  unsigned long absent = 4242;
  while (std::find(listed.begin(), listed.end(), std::to_string(absent)) != listed.end()) ++absent;
  const std::string id = std::to_string(absent);

  for (const auto& command :
       {std::vector<std::string>{"connect"}, {"read"}, {"version"}, {"counter"}}) {
    std::vector<std::string> args{"--lang", "de", "--port", id};
    args.insert(args.end(), command.begin(), command.end());
    const Ran run = Raw(args);
    EXPECT_TRUE(Exited(run, 1));
    EXPECT_EQ(run.OutLines(), std::vector<std::string>{"Kein Adapter mit Port-ID " + id +
                                                       " gefunden, bitte Ports suchen !"})
        << run.Describe();
    EXPECT_EQ(run.err, "tq58ctl: Der Adapter mit Port-ID " + id + " lässt sich nicht öffnen\n")
        << run.Describe();
  }
}

TEST_F(EndToEnd, BadUsageGivesStatus2AndTouchesNothing) {
  const struct {
    std::vector<std::string> args;
    bool onThePort;  // after the lane's --port, if it names one
  } cases[] = {
      {{}, true},                           // no command
      {{"read", "--bogus"}, true},          // no such option
      {{"cells", "0"}, true},               // TO missing
      {{"cells", "0", "256"}, true},        // beyond the last cell
      {{"connect", "version"}, true},       // one command at a time
      {{"--lang", "fr", "version"}, true},  // no such language
      {{"--port", "abc", "read"}, false},   // not a port ID
      {{"--port", "-1", "read"}, false},    // not a port ID
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    if (c.onThePort && lane().portNamed) args = {"--port", std::to_string(lane().port)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Ran run = Raw(args);
    EXPECT_TRUE(Exited(run, 2));
    EXPECT_EQ(run.out, "") << run.Describe();
    EXPECT_NE(run.err, "") << run.Describe();
  }
  // Nothing was backed up: nothing was to be written.
  EXPECT_FALSE(std::filesystem::exists(BackupFolder()));
}

// Each argument reaches the program as it was given, spaces, quotes, backslashes and tabs in it:
// on Windows the child's command line is one text, quoted here and taken apart by the child. A
// port ID that is not one is named back.
TEST_F(EndToEnd, ArgumentsArriveAsTheyWereGiven) {
  const std::string arguments[] = {
      "two words", "say \"so\"", "ends in a backslash\\", "\\\"", "tab\there", "Größe",
  };
  for (const std::string& argument : arguments) {
    const Ran run = Raw({"--port", argument, "read"});
    EXPECT_TRUE(Exited(run, 2));
    EXPECT_EQ(run.out, "") << run.Describe();
    EXPECT_THAT(run.err, HasSubstr("'" + argument + "' is not a port ID")) << run.Describe();
  }
}

}  // namespace
}  // namespace tq58::endtoend

// tq58ctl's commands against the simulated bench, in-process, as a script would run them.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "../support/TempDir.h"
#include "CtlRun.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"
#include "tq58/Connection.h"
#include "tq58/Transfer.h"
#include "tq58ctl/Console.h"
#include "tq58ctl/Ctl.h"
#include "tq58ctl/CtlClient.h"

namespace tq58 {
namespace {

using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Drives tq58ctl's commands on the simulated bench and compares exit status, log, error stream and
// JSON with what a script relies on. Many tests are tables of arguments and expected text;
// Simulated and InGerman put their options in front, so a row holds just what differs. One test
// goes below RunCtl and wires clock, bench, device, console and client by hand, to see when output
// is flushed. JSON output is parsed with cJSON and freed through a unique_ptr. The constant is the
// German connect line of the device on port 1.
const std::string ConnectedLine = "Mit Gerät verbunden. ID: 4660";

TEST(CtlTest, EachCommandAgainstTheSimulatedDevice) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // among the output's lines
  };
  const Case cases[] = {
      {{"ports"},
       {"------ Suche Ports ------", "2 Ports gefunden:", "1. port-ID: 1", "2. port-ID: 2",
        std::string(35, '-')}},
      {{"connect"}, {ConnectedLine, "Gerät V1.3", "Manager-Software V1.3x ist kompatibel"}},
      {{"version"}, {ConnectedLine, "Gerät V1.3", "Manager-Software V1.3x ist kompatibel"}},
      {{"read"}, {ConnectedLine, "Einstellungen:", "Messwerte:", "  DeviceId:       4660"}},
      {{"--port", "2", "connect"}, {"Mit Gerät verbunden. ID: 4661"}},
      {{"disconnect"}, {"Verbindung getrennt, Gerät im Betriebsmodus !"}},
  };
  for (const Case& c : cases) {
    const CtlRun run = Ctl(InGerman(Simulated(c.args)));
    SCOPED_TRACE(::testing::PrintToString(c.args) + "\n" + run.out + run.err);
    EXPECT_EQ(run.status, ExitOk);
    // A command may log more than its row names: the lines are looked up in any order and extra
    // ones are ignored.
    EXPECT_THAT(run.OutLines(), IsSupersetOf(c.lines));
    // Without --json the log goes to the output, so a successful command leaves the error stream
    // empty.
    EXPECT_EQ(run.err, "");
  }
}

// The output as a pipe gets it: what has been flushed is what a reader has seen.
class FlushedText final : public std::stringbuf {
 public:
  // The whole text as of the last flush. What was written since then is in str() but not here, and
  // that difference is what the test looks for.
  std::string flushed;

 protected:
  // Reached through the stream's flush() and std::endl. A return of -1 would set the stream's
  // badbit, 0 reports success.
  int sync() override {
    flushed = str();
    return 0;
  }
};

// What the reader had seen when each log line happened, told after the client.
class SeenAtEachLine final : public DeviceObserver {
 public:
  // Keeps references to both arguments, so the buffer and the catalogue have to outlive the
  // observer.
  SeenAtEachLine(const FlushedText& output, const Catalogue& catalogue)
      : output_(output), catalogue_(catalogue) {}
  std::vector<std::pair<std::string, std::string>> lines;  // the line, what was seen then
  // Renders with the catalogue the client uses, so that the recorded line and the client's output
  // can be compared as text.
  void OnLog(const LogLine& line) override {
    lines.emplace_back(Render(line, catalogue_), output_.flushed);
  }

 private:
  const FlushedText& output_;
  const Catalogue& catalogue_;
};

// A script (or tee) behind a pipe sees each line of a transfer as it happens, not when the
// output's buffer is full or the program ends.
TEST(CtlTest, EachLogLineIsWrittenWhenItHappens) {
  VirtualClock clock;
  const std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  std::string error;
  // A cell that takes its second write only: two attempts, so lines also between them.
  ApplySimFaults(*bench, {*ParseSimFault("drop-writes=4:1", error)});
  // The order of these declarations matters: each object refers to earlier ones, and destruction
  // in reverse takes client and console down before the device, and the device before the bench.
  Device device(*bench, clock);
  Catalogue catalogue;
  catalogue.UseLanguage("en");
  std::istringstream in;
  std::ostringstream err;
  Console console(in, err, false, true);
  FlushedText output;
  std::ostream log(&output);
  const CtlClient client(device, catalogue, console, log);
  SeenAtEachLine seen(output, catalogue);
  // Has to come after the client is built. If this observer were told first, it would look at the
  // output before the client had written the line.
  device.Subscribe(seen);

  ASSERT_TRUE(Connect(device).ok());
  SetupCells setup = device.lastReadOut.cells;
  // One more than the value read out, so there is a difference to transfer. The cast wraps 255 to
  // 0, which still differs.
  setup[4] = static_cast<std::uint8_t>(setup[4] + 1);
  ASSERT_TRUE(Transfer(device, setup).ok()) << output.str();
  // Taken off before ClosePort, so that nothing logged while closing is recorded. The observer is
  // also destroyed before the device, which must not be left holding a reference to it.
  device.Unsubscribe(seen);
  device.ClosePort();

  // Without a minimum, the loop below would pass on an empty record.
  ASSERT_GE(seen.lines.size(), 8u);
  // The line has to be the last thing flushed, not just somewhere in the text: one that was
  // written but still buffered leaves the previous line at the end.
  for (const auto& [line, flushed] : seen.lines)
    EXPECT_TRUE(flushed.ends_with(line + "\n")) << line << "\nhad been seen:\n" << flushed;
}

TEST(CtlTest, TheLogIsEnglishAsTheWindowsUnlessGermanIsAsked) {
  const struct {
    std::vector<std::string> language;
    std::vector<std::string> lines;
  } cases[] = {
      {{},
       {"Connected with device. ID: 4660", "Device V1.3", "Manager software V1.3x is compatible"}},
      {{"--lang", "en"},
       {"Connected with device. ID: 4660", "Device V1.3", "Manager software V1.3x is compatible"}},
      {{"--lang", "de"}, {ConnectedLine, "Gerät V1.3", "Manager-Software V1.3x ist kompatibel"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = Simulated({"version"});
    // An empty language inserts nothing, which is the case that shows the default.
    args.insert(args.begin(), c.language.begin(), c.language.end());
    const CtlRun run = Ctl(args);
    EXPECT_EQ(run.status, ExitOk);
    // Compares the complete output, so a line left in the other language or an additional one
    // fails.
    EXPECT_EQ(run.OutLines(), c.lines) << ::testing::PrintToString(c.language);
  }
  // A question is asked in the language, too.
  const CtlRun refused = Ctl(Simulated({"poke", "1", "2"}));
  EXPECT_THAT(refused.err, HasSubstr("ATTENTION: Should the EEprom be overwritten"));
  EXPECT_EQ(Ctl({"--lang", "fr", "--simulate", "version"}).status, ExitUsage);
}

// The reason of the JSON error object on the output; empty without one.
std::string JsonErrorReason(const std::string& out) {
  // Output that does not parse gives a null pointer, which the lookups below pass on, so the
  // result is an empty string. The reason belongs to the parsed tree and is copied into the
  // returned string before the tree is freed.
  const std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(out.c_str()),
                                                             cJSON_Delete);
  const cJSON* reason =
      cJSON_GetObjectItem(cJSON_GetObjectItem(json.get(), "error"), "reason");
  return cJSON_IsString(reason) ? reason->valuestring : "";
}

// tq58ctl's own texts (the report's headings and items, doctor's lines, the prompt, the
// refusal, a failure's reason, a usage error, the station's and the summary's lines) follow
// --lang as the log does: a German line with --lang de, the English one by default.
TEST(CtlTest, ItsOwnTextsAreInTheChosenLanguage) {
  struct Case {
    std::vector<std::string> args;
    // An empty input also means that the run has no terminal, so a question in such a row is
    // refused unless --yes is given.
    std::string input;  // answered on a terminal when there is input
    // A line of the output, or a part of the error stream; with --json, the error's reason.
    std::string german, english;
  };
  const test::TempDir folder;
  const std::string plain = folder.Write("plain.toml", "verify = true\n");
  // The unknown key stands on the second line because the expected message names the position,
  // ":2:".
  const std::string unknown = folder.Write("unknown.toml", "verify = true\nflash = true\n");
  const std::string typed = folder.Write("typed.toml", "id = '4711'\ncatalogue = 'ids.json'\n");
  const std::string asking = folder.Write("asking.toml", "calibrate = ['REF']\n");
  // A catalogue with the single ID 4711, so that 4712 is a valid number that is not listed.
  const std::string ids = folder.Write("ids.json", R"({"IDS": [{"ID": 4711}]})");
  // File just gives a path here: this file and the hex file below are never written, so reading
  // them has to fail.
  const std::string gone = folder.File("gone.json");
  const std::string hex = folder.File("TQ58_gone.hex");
  // Its parent folders do not exist, so the report cannot be opened for appending.
  const std::string noReport = folder.File("no/such/folder/report.jsonl");
  // The folder itself serves as the name of a CSV file, which cannot be opened for writing.
  const std::string dir = folder.path().string();
  const std::vector<Case> cases = {
      {{"read"}, "", "Einstellungen:", "Setup:"},
      {{"read"}, "", "Messwerte:", "Live values:"},
      {{"read"}, "", "  OutputNONC:     Schließer NO", "  OutputNONC:     NO (norm.open)"},
      {{"doctor"}, "", "bereit: Adapter 1 (simuliert)", "ready: adapter 1 (simulated)"},
      {{"--port", "7", "doctor"},
       "",
       "kein Adapter mit Port-ID 7 am Prüfstand -- Abhilfe: die simulierten Adapter haben die "
       "Port-IDs 1 und 2",
       "no adapter with port ID 7 on the bench -- fix: the simulated adapters are port IDs 1 and "
       "2"},
      {{"poke", "1", "2"},
       "",
       "-- abgelehnt: kein Terminal, auf dem gefragt werden kann (--yes antwortet mit Ja)",
       "-- refused: no terminal to ask on (use --yes)"},
      {{"poke", "1", "2"}, "n\n", "werden? [j/N] ", "address? [y/N] "},
      {{"--yes", "--fault", "unplug-on-write=3", "cells", "10", "12"},
       "",
       "tq58ctl: 2 von 3 Zellen gaben keine gültige Antwort",
       "tq58ctl: 2 of 3 cells gave no valid answer"},
      {{"--port", "7", "counter"},
       "",
       "tq58ctl: Der Adapter mit Port-ID 7 lässt sich nicht öffnen",
       "tq58ctl: the adapter with port ID 7 cannot be opened"},
      // The station's lines, its recipe's faults, its refusal and its report's.
      {{"station", plain, "--count", "1"}, "", "[1] bestanden", "[1] pass"},
      {{"station", plain, "--count", "2"},
       "",
       "Station: 2 bestanden, 0 nicht bestanden",
       "station: 2 pass, 0 fail"},
      {{"--fault", "silent", "station", plain, "--count", "1"},
       "",
       "[1] nicht bestanden bei connect: NICHT verbunden(1) !",
       "[1] fail at connect: NOT connected (1) !"},
      {{"station", unknown},
       "",
       "tq58ctl: " + unknown + ":2: unbekannter Schlüssel 'flash'",
       "tq58ctl: " + unknown + ":2: unknown key 'flash'"},
      {{"station", typed},
       "",
       "typed.toml:1: 'id' muss eine ganze Zahl sein, nicht ein Text",
       "typed.toml:1: 'id' must be an integer, not a text"},
      {{"station", asking, "--json"},
       "",
       "kein Terminal, auf dem gefragt werden kann (--yes antwortet mit Ja)",
       "no terminal to ask on (use --yes)"},
      {{"station", plain, "--report", noReport, "--count", "1"},
       "",
       "tq58ctl: " + noReport + " lässt sich nicht zum Anhängen öffnen: ",
       "tq58ctl: cannot open " + noReport + " for appending: "},
      // Several adapters' summary, and a usage error before any of them is touched.
      {{"--port", "all", "counter"}, "", "Port 1: Gerät 4660: OK", "port 1: device 4660: OK"},
      {{"--port", "1,2", "save", "x.ini", "--json"},
       "",
       "save läuft auf einem Adapter: --port eine Port-ID geben",
       "save runs on one adapter: give --port one port ID"},
      {{}, "", "tq58ctl: ein Befehl ist nötig", "tq58ctl: a command is required"},
      // The refusal as a script sees it.
      {{"poke", "1", "2", "--json"},
       "",
       "die Frage wurde mit Nein beantwortet",
       "the question was answered No"},
      // id's faults.
      {{"id", ids, "abc", "--json"},
       "",
       "die ID 'abc' ist keine ganze Zahl",
       "the ID 'abc' is not an integer"},
      {{"id", ids, "70000"},
       "",
       "tq58ctl: die ID 70000 liegt außerhalb von 0 bis 65535",
       "tq58ctl: the ID 70000 lies outside 0 to 65535"},
      {{"id", gone, "1"},
       "",
       "tq58ctl: " + gone + " lässt sich nicht lesen",
       "tq58ctl: cannot read " + gone},
      {{"id", ids, "4712", "--json"},
       "",
       "die ID steht nicht im Katalog (Ergebnis -1)",
       "the ID is not in the catalogue (result -1)"},
      // Files that cannot be written or read.
      {{"watch", "--csv", dir, "--count", "1", "--json"},
       "",
       dir + " lässt sich nicht schreiben",
       "cannot write " + dir},
      {{"hex-check", hex}, "", "tq58ctl: " + hex + ": lässt sich nicht lesen",
       "tq58ctl: " + hex + ": cannot be read"},
  };
  for (const Case& c : cases) {
    // Taken from the arguments, so a row with --json cannot disagree with the way its result is
    // checked.
    const bool json = std::find(c.args.begin(), c.args.end(), "--json") != c.args.end();
    for (const bool german : {true, false}) {
      const std::vector<std::string> args = Simulated(c.args);
      // The language options go in front of --simulate, and the arguments are otherwise the same
      // in both runs, so a difference in the text comes from the language alone.
      const CtlRun run =
          Ctl(german ? InGerman(args) : args, c.input, /*interactive=*/!c.input.empty());
      const std::string& expected = german ? c.german : c.english;
      SCOPED_TRACE(::testing::PrintToString(c.args) + (german ? " de\n" : " en\n") + run.out +
                   run.err);
      if (json) {
        // The reason has to match exactly, without the "tq58ctl: " that the error stream puts in
        // front.
        EXPECT_EQ(JsonErrorReason(run.out), expected);
        continue;
      }
      const std::vector<std::string> lines = run.OutLines();
      // On the output a whole line has to match; on the error stream a part is enough, since
      // prompts have no line end and some messages go on. The text for the report that cannot be
      // opened, for example, ends in ": " with the cause still to follow.
      EXPECT_TRUE(std::find(lines.begin(), lines.end(), expected) != lines.end() ||
                  run.err.find(expected) != std::string::npos);
    }
  }
}

TEST(CtlTest, TheVersionCommandReadsNothingOut) {
  const CtlRun run = Ctl(InGerman(Simulated({"version"})));
  // Compares the full list of lines, so any heading or value of a read-out would fail it.
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{ConnectedLine, "Gerät V1.3",
                                                      "Manager-Software V1.3x ist kompatibel"}));
}

// The number in the failure line tells the cases apart: no reply or a cut one gives 1, a reply
// with a bad checksum gives 2. Whichever it is, the report's headings must not appear after a
// failed connect.
TEST(CtlTest, ADeviceThatFailsEndsWithItsFailureLineAndStatus1) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"--fault", "silent", "connect"}, "NICHT verbunden(1) !"},
      {{"--fault", "silent", "read"}, "NICHT verbunden(1) !"},
      {{"--fault", "silent", "version"}, "NICHT verbunden(1) !"},
      {{"--fault", "bad-checksum=1", "connect"}, "NICHT verbunden(2) !"},
      {{"--fault", "cut-replies=1", "version"}, "NICHT verbunden(1) !"},
  };
  for (const Case& c : cases) {
    const CtlRun run = Ctl(InGerman(Simulated(c.args)));
    SCOPED_TRACE(::testing::PrintToString(c.args) + "\n" + run.out + run.err);
    EXPECT_EQ(run.status, ExitFailed);
    EXPECT_THAT(run.OutLines(), ::testing::Contains(c.line));
    EXPECT_THAT(run.out, Not(HasSubstr("Einstellungen:")));
  }
}

TEST(CtlTest, AnAdapterThatIsNotThereIsSaidInTheLogAndOnTheErrorStream) {
  const CtlRun run = Ctl(Simulated({"--port", "7", "connect"}));
  EXPECT_EQ(run.status, ExitFailed);
  // The log line is the complete output. The error stream names the port as well, for a script
  // that looks there for the reason.
  EXPECT_EQ(run.out, "No adapter with port ID 7 found, please search the ports!\n");
  EXPECT_THAT(run.err, HasSubstr("port ID 7"));
}

// The rows go to Ctl as they stand, without Simulated, because some of them test what happens when
// --simulate is missing. Each must also say something on the error stream, not just return the
// status.
TEST(CtlTest, BadUsageGivesStatus2) {
  const std::vector<std::string> cases[] = {
      {},                                                    // no command
      {"--simulate", "--fast"},                              // no command
      {"--simulate", "--fast", "flash"},                     // flash without its file
      {"--simulate", "--fast", "read", "--bogus"},           // no such option
      {"--simulate", "--fast", "--fault", "smoke", "read"},  // no such fault
      {"--fast", "read"},                                    // --fast without --simulate
      {"--fault", "silent", "read"},                         // --fault without --simulate
      {"--port", "abc", "read"},                             // not a number
      {"--simulate", "connect", "version"},                  // one command at a time
      {"--lang", "fr", "--simulate", "version"},             // no such language
  };
  for (const auto& args : cases) {
    const CtlRun run = Ctl(args);
    EXPECT_EQ(run.status, ExitUsage) << ::testing::PrintToString(args) << run.out << run.err;
    EXPECT_NE(run.err, "") << ::testing::PrintToString(args);
  }
}

// None of these four calls names a bench or an adapter: help, version and the list of faults are
// answered without a device, and --fault help needs neither --simulate nor a command.
TEST(CtlTest, HelpAndVersionAndTheFaultList) {
  CtlRun run = Ctl({"--help"});
  EXPECT_EQ(run.status, ExitOk);
  for (const char* word :
       {"ports", "connect", "read", "version", "disconnect", "--simulate", "--fast", "--fault",
        "--port", "--yes", "--trace", "--lang", "cells", "poke", "counter"})
    EXPECT_THAT(run.out, HasSubstr(word));
  run = Ctl({"read", "--help"});
  EXPECT_EQ(run.status, ExitOk);
  EXPECT_THAT(run.out, HasSubstr("--json"));
  run = Ctl({"--version"});
  EXPECT_EQ(run.status, ExitOk);
  EXPECT_EQ(run.out, "tq58ctl 1.32\n");
  run = Ctl({"--fault", "help"});
  EXPECT_EQ(run.status, ExitOk);
  for (const char* fault :
       {"silent", "cut-replies", "bad-checksum", "stuck-cell", "calibration-ack", "unplug-after"})
    EXPECT_THAT(run.out, HasSubstr(fault));
}

TEST(CtlTest, TraceShowsTheReplyBytes) {
  // The ID comes high byte first: 0x12 and 0x34 are 18 and 52, and 18 * 256 + 52 = 4660, the ID of
  // the connect line.
  const CtlRun run = Ctl(Simulated({"--trace", "version"}));
  EXPECT_EQ(run.status, ExitOk);
  // The connect reply's bytes, then the version reply's: firmware 1.3, ID 0x1234.
  EXPECT_THAT(run.OutLines(),
              IsSupersetOf({std::string("#1 -> 0x12 (18)"), std::string("#2 -> 0x34 (52)"),
                            std::string("#0 -> 0x0D (13)"), std::string("#3 -> 0x0D (13)")}));
}

struct JsonDeleter {
  // unique_ptr does not call this for a null pointer, so a failed parse needs no special case.
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};

TEST(CtlTest, ReadJsonIsOneObjectWhoseFieldsAgreeWithTheCells) {
  const CtlRun run = Ctl(InGerman(Simulated({"read", "--json"})));
  ASSERT_EQ(run.status, ExitOk) << run.err;
  EXPECT_THAT(run.err, HasSubstr(ConnectedLine));  // the log stays off the JSON
  std::unique_ptr<cJSON, JsonDeleter> json(cJSON_Parse(run.out.c_str()));
  ASSERT_TRUE(json) << run.out;
  const cJSON* cells = cJSON_GetObjectItemCaseSensitive(json.get(), "cells");
  ASSERT_TRUE(cJSON_IsArray(cells));
  // The exact size makes the lookups below valid: the highest cell they read is 29, the second
  // byte of DACMinDiff.
  ASSERT_EQ(cJSON_GetArraySize(cells), 32);
  // Dereferences the item without a check, so n has to stay within the 32 cells asserted above.
  const auto cell = [&](int n) { return cJSON_GetArrayItem(cells, n)->valueint; };
  const auto field = [&](const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json.get(), name);
    EXPECT_TRUE(cJSON_IsNumber(item)) << name;
    // A missing field has already failed the check above; the -1 avoids the null pointer and also
    // fails the range checks on the live values.
    return item ? item->valueint : -1;
  };
  // Cell 0 holds two fields: bits 0 and 1 are OutTyp, bit 2 is OutputNONC. A cell value of 6
  // (binary 110) would give OutTyp 2 and OutputNONC 1.
  EXPECT_EQ(field("OutTyp"), cell(0) & 3);
  EXPECT_EQ(field("OutputNONC"), (cell(0) >> 2) & 1);
  const char* const bytes[] = {"MinTime", "On",    "W1Min",  "W1Max",  "W2Min", "W2Max",
                               "W3Min",   "W3Max", "W1Hyst", "W2Hyst", "W3Hyst"};
  // The names stand in cell order from cell 1 on, hence i + 1: MinTime is cell 1, W1Max cell 4,
  // W3Hyst cell 11. A name inserted or moved shifts the comparison for those after it.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(field(bytes[i]), cell(i + 1)) << bytes[i];
  struct At {
    const char* name;
    int cell;
  };
  // These single-byte fields do not lie next to each other, so each names its cell.
  for (const At& a : {At{"WTmin", 15}, At{"RefTime", 16}, At{"RefKorrTime", 17},
                      At{"RefKorrWindow", 18}, At{"Zyklen", 21}})
    EXPECT_EQ(field(a.name), cell(a.cell)) << a.name;
  // Two-byte fields, high byte in the lower cell: cells 2 and 88 would give 2 * 256 + 88 = 600.
  // Swapped bytes would give 22530.
  for (const At& a :
       {At{"RefStartMin", 19}, At{"DAC_Min", 24}, At{"DAC_Max", 26}, At{"DACMinDiff", 28}})
    EXPECT_EQ(field(a.name), cell(a.cell) * 256 + cell(a.cell + 1)) << a.name;
  EXPECT_EQ(field("DeviceId"), 4660);
  // The version is one number whose last digit is the minor part: 13 is shown as V1.3 in the log.
  EXPECT_EQ(field("FwVersion"), 13);
  EXPECT_EQ(field("MgrVersion"), 13);
  EXPECT_GT(field("ADC"), 0);
  for (const char* live : {"ADC_RefStart", "DAC", "W1MinGaps", "W1MaxGaps", "W2MinGaps",
                           "W2MaxGaps", "W3MinGaps", "W3MaxGaps", "StateBits"})
    EXPECT_GE(field(live), 0) << live;
}

}  // namespace
}  // namespace tq58

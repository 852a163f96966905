// --json on tq58ctl's commands: one object on the output with the command's typed result, the
// log on the error stream; a failure is an "error" member with its kind and reason.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "../support/HexFiles.h"
#include "../support/TempDir.h"
#include "CtlRun.h"
#include "storage/SettingsFile.h"

namespace tq58 {
namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The returned pointer owns the whole tree and frees it with cJSON_Delete; text that is no JSON
// gives an empty pointer, so a test asserts it before use. cJSON_Parse stops after the first value
// and does not look at what follows it, so a test that needs exactly one object has to check the
// rest of the text itself.
Json Parse(const std::string& text) { return Json(cJSON_Parse(text.c_str()), cJSON_Delete); }

// The result points into the tree of its object and must not be deleted or kept longer than the
// owning Json. A missing name gives null, and so does a null object, so nested calls such as
// Member(Member(x, "error"), "kind") need no check in between.
const cJSON* Member(const cJSON* object, const char* name) {
  return cJSON_GetObjectItemCaseSensitive(object, name);
}

TEST(JsonOutputTest, EachCommandPrintsItsTypedResultAndLogsOnTheErrorStream) {
  struct Row {
    std::vector<std::string> args;
    // A member and its number; -1: any number; "true"/"false" for flags.
    const char* member;
    // A flag is expected as 1 for true and 0 for false. With -1 only the presence of the member is
    // checked, so it also serves for "ports" and "cells", where no single number is expected.
    double value;
  };
  const Row rows[] = {
      {{"ports"}, "ports", -1},
      {{"connect"}, "deviceId", 4660},
      {{"version"}, "firmware", 13},
      {{"version"}, "required", 13},
      {{"read"}, "DeviceId", 4660},
      {{"disconnect"}, "disconnected", 1},
      {{"--yes", "calibrate", "W1"}, "acknowledgement", -1},
      {{"--yes", "adjust", "10", "300"}, "reached", 1},
      {{"cells", "0", "3"}, "cells", -1},
      {{"--yes", "poke", "40", "7"}, "value", 7},
      {{"counter"}, "counter", 0},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.push_back("--json");
    // The member names in the rows are the same under InGerman, so a translated name in the object
    // would fail here.
    const CtlRun run = Ctl(InGerman(Simulated(args)));
    // With --json appended last, size() - 2 is the last argument of the row itself: "version" for
    // the version rows, "3" for the cells row.
    SCOPED_TRACE(args[args.size() - 2]);
    ASSERT_EQ(run.status, ExitOk) << run.err;
    const Json json = Parse(run.out);
    ASSERT_TRUE(json) << run.out;
    EXPECT_FALSE(Member(json.get(), "error"));
    const cJSON* item = Member(json.get(), row.member);
    ASSERT_TRUE(item) << run.out;
    // Flags are taken first because cJSON leaves valuedouble at 0 for a parsed true; compared as a
    // number, "reached" would read as 0 instead of 1.
    if (cJSON_IsBool(item)) {
      EXPECT_EQ(cJSON_IsTrue(item) ? 1 : 0, row.value);
    } else if (row.value >= 0) {
      EXPECT_EQ(item->valuedouble, row.value);
    }
    // Whatever the log said went to the error stream.
    EXPECT_FALSE(run.err.empty());
  }
}

// The cells come from two separate runs, so the comparison also relies on the simulated device
// starting with the same cells each time.
TEST(JsonOutputTest, TheConnectHoldsTheVersionAndTheReadOutAsTheirOwnCommandsGiveThem) {
  const CtlRun connect = Ctl(Simulated({"connect", "--json"}));
  const CtlRun read = Ctl(Simulated({"read", "--json"}));
  const Json c = Parse(connect.out), r = Parse(read.out);
  ASSERT_TRUE(c && r);
  const cJSON* version = Member(c.get(), "version");
  ASSERT_TRUE(cJSON_IsObject(version));
  EXPECT_TRUE(cJSON_IsTrue(Member(version, "compatible")));
  const cJSON* readOut = Member(c.get(), "readOut");
  ASSERT_TRUE(cJSON_IsObject(readOut));
  const Json cellsOfConnect(cJSON_Duplicate(Member(readOut, "cells"), true), cJSON_Delete);
  // cJSON_Compare is false as soon as one side is null, so a "cells" member missing from both
  // objects fails here instead of counting as equal.
  EXPECT_TRUE(cJSON_Compare(cellsOfConnect.get(), Member(r.get(), "cells"), true));
}

TEST(JsonOutputTest, AFailureIsAnErrorMemberWithItsKindAndTheExitStatusStays) {
  struct Row {
    std::vector<std::string> args;
    const char* kind;
    int status;
  };
  // The status does not follow from there being an error: a file that cannot be read ends with
  // ExitUsage, while a missing adapter, a silent device and a wrong checksum end with ExitFailed.
  const Row rows[] = {
      {{"--port", "9", "read"}, "no-adapter", ExitFailed},
      {{"--fault", "silent", "connect"}, "no-answer", ExitFailed},
      {{"--fault", "bad-checksum", "version"}, "wrong-answer", ExitFailed},
      {{"hex-check", "/nonexistent/TQ58.hex"}, "cannot-read", ExitUsage},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.push_back("--json");
    const CtlRun run = Ctl(Simulated(args));
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(run.status, row.status);
    const Json json = Parse(run.out);
    ASSERT_TRUE(json) << run.out;
    const cJSON* error = Member(json.get(), "error");
    ASSERT_TRUE(cJSON_IsObject(error)) << run.out;
    // cJSON_GetStringValue gives null when the member is missing or is no string, and EXPECT_STREQ
    // reports null against a text as a plain failure.
    EXPECT_STREQ(cJSON_GetStringValue(Member(error, "kind")), row.kind);
    EXPECT_FALSE(std::string(cJSON_GetStringValue(Member(error, "reason"))).empty());
  }
}

// Whatever makes a command line unusable: with --json the output is one object, of kind usage,
// whose reason is the message the error stream gives without --json.
TEST(JsonOutputTest, AUsageErrorIsOneObjectWithTheMessageOfTheText) {
  // The last row is passed as it stands, without Simulated, because there --fast together with
  // connect alone is what makes the line unusable.
  const std::vector<std::string> rows[] = {
      Simulated({"hex-check"}),
      Simulated({"poke", "300", "1"}),
      Simulated({"calibrate", "FOO"}),
      Simulated({"--lang", "fr", "connect"}),
      Simulated({"--port", "1,2", "save", "x.ini"}),
      Simulated({"--port", "x", "connect"}),
      Simulated({"--fault", "no-such-fault", "connect"}),
      Simulated({"id", "x.json", "abc"}),
      {"--fast", "connect"},
  };
  for (const std::vector<std::string>& args : rows) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // The run without --json is the reference: its error text is what both the JSON reason and the
    // error stream of the second run are held against.
    const CtlRun text = Ctl(args);
    std::vector<std::string> withJson = args;
    // The option goes last, behind the argument that is refused, so the output has to be JSON even
    // when the mistake comes before --json on the line.
    withJson.push_back("--json");
    const CtlRun run = Ctl(withJson);
    EXPECT_EQ(text.status, ExitUsage);
    EXPECT_EQ(run.status, ExitUsage);
    const char* end = nullptr;
    // The false lets text after the first value pass the parser, and end then points just behind
    // that value. For an output of one object and a newline the rest is "\n", which the search
    // below accepts; a second object or a stray log line would leave another character and fail.
    const Json json(cJSON_ParseWithOpts(run.out.c_str(), &end, false), cJSON_Delete);
    ASSERT_TRUE(json) << run.out;
    EXPECT_EQ(std::string(end).find_first_not_of(" \n"), std::string::npos) << "one object: " << run.out;
    const cJSON* error = Member(json.get(), "error");
    ASSERT_TRUE(cJSON_IsObject(error)) << run.out;
    EXPECT_STREQ(cJSON_GetStringValue(Member(error, "kind")), "usage");
    const std::string reason = cJSON_GetStringValue(Member(error, "reason"));
    // An empty reason would be found in any text, so without this check the search below could
    // pass with nothing said.
    EXPECT_FALSE(reason.empty());
    // The reason only has to occur somewhere in the error text, which may say more around it.
    EXPECT_NE(text.err.find(reason), std::string::npos) << reason << "\n" << text.err;
    // The error stream says the same with --json.
    EXPECT_EQ(run.err, text.err);
  }
}

// A failure's object holds what the command had learned before it failed, as a good run gives
// it, and the kind that says why it failed.
TEST(JsonOutputTest, AFailureKeepsWhatWasLearnedBeforeIt) {
  // The undisturbed connect gives the values that the failed one must still report.
  const CtlRun good = Ctl(Simulated({"connect", "--json"}));
  const Json g = Parse(good.out);
  ASSERT_TRUE(g) << good.out;

  // This fault lets the device ID and the version through and spoils only the read-out that comes
  // after them, so the object must hold the first two and the error together.
  const CtlRun badReadOut = Ctl(Simulated({"--fault", "bad-readout=3", "connect", "--json"}));
  EXPECT_EQ(badReadOut.status, ExitFailed);
  const Json b = Parse(badReadOut.out);
  ASSERT_TRUE(b) << badReadOut.out;
  EXPECT_STREQ(cJSON_GetStringValue(Member(Member(b.get(), "error"), "kind")), "bad-checksum");
  // The next line reads through this pointer, so a missing member has to end the test here.
  ASSERT_TRUE(Member(b.get(), "deviceId")) << badReadOut.out;
  EXPECT_EQ(Member(b.get(), "deviceId")->valuedouble, Member(g.get(), "deviceId")->valuedouble);
  EXPECT_TRUE(cJSON_Compare(Member(b.get(), "version"), Member(g.get(), "version"), true))
      << badReadOut.out;
  // A read-out that failed its check is left out altogether; a reader of the object can take the
  // presence of "readOut" as a sign that it is complete.
  EXPECT_FALSE(Member(b.get(), "readOut"));

  const CtlRun silent = Ctl(Simulated({"--fault", "silent", "connect", "--json"}));
  const Json s = Parse(silent.out);
  ASSERT_TRUE(s) << silent.out;
  EXPECT_STREQ(cJSON_GetStringValue(Member(Member(s.get(), "error"), "kind")), "no-answer");
  EXPECT_FALSE(Member(s.get(), "deviceId"));  // the device never answered

  // Here the device does answer, but with 0x55 in place of the acknowledgement the command
  // expects. The object still carries that byte, as the number 85, so that the user can see what
  // came back.
  const CtlRun wrongAck =
      Ctl(Simulated({"--yes", "--fault", "calibration-ack=0x55", "calibrate", "W1", "--json"}));
  EXPECT_EQ(wrongAck.status, ExitFailed);
  const Json w = Parse(wrongAck.out);
  ASSERT_TRUE(w) << wrongAck.out;
  EXPECT_STREQ(cJSON_GetStringValue(Member(Member(w.get(), "error"), "kind")), "wrong-answer");
  // cJSON_IsFalse is also false for a missing member, so "ok" has to be present and hold false.
  EXPECT_TRUE(cJSON_IsFalse(Member(w.get(), "ok")));
  ASSERT_TRUE(Member(w.get(), "acknowledgement")) << wrongAck.out;
  EXPECT_EQ(Member(w.get(), "acknowledgement")->valueint, 0x55);
}

// The three runs share nothing but a.ini in the folder: the save writes it from the device, the
// diff compares it with the device and the send transfers it back. The order matters, since the
// later two need the file.
TEST(JsonOutputTest, SaveDiffAndSendGiveTheirResults) {
  const test::TempDir folder;
  const CtlRun saved = Ctl(Simulated({"save", (folder.path() / "a.ini").string(), "--json"}));
  ASSERT_EQ(saved.status, ExitOk) << saved.err;
  const Json s = Parse(saved.out);
  ASSERT_TRUE(s);
  EXPECT_EQ(cJSON_GetArraySize(Member(s.get(), "cells")), 32);

  const CtlRun diff = Ctl(Simulated({"diff", (folder.path() / "a.ini").string(), "--json"}));
  ASSERT_EQ(diff.status, ExitOk) << diff.err;
  const Json d = Parse(diff.out);
  ASSERT_TRUE(d) << diff.out;
  EXPECT_EQ(cJSON_GetArraySize(Member(d.get(), "changes")), 0);  // the device holds the file

  const CtlRun sent =
      Ctl(Simulated({"--yes", "send", (folder.path() / "a.ini").string(), "--json"}));
  ASSERT_EQ(sent.status, ExitOk) << sent.err;
  const Json t = Parse(sent.out);
  ASSERT_TRUE(t) << sent.out;
  EXPECT_TRUE(cJSON_IsTrue(Member(t.get(), "transferred")));
}

// A transfer whose read-back differs names each cell, what was sent and what came back: in the
// log below the failure's line, and in JSON.
TEST(JsonOutputTest, AMismatchNamesTheCellsAndBothValues) {
  const test::TempDir folder;
  const std::string file = (folder.path() / "a.ini").string();
  ASSERT_EQ(Ctl(Simulated({"save", file})).status, ExitOk);
  // The text belongs to a run that is gone after this line; that does no harm, because cJSON
  // copies the strings it keeps into the tree.
  const Json device = Parse(Ctl(Simulated({"read", "--json"})).out);
  ASSERT_TRUE(device);
  // This points into the tree of device, which therefore has to stay alive while the cell is read.
  const cJSON* held = Member(device.get(), "cells");
  // W2Min (cell 5) one more in the file; the device keeps its own.
  const int w2min = cJSON_GetArrayItem(held, 5)->valueint;
  SettingsFile settings = ReadSettingsFile(file).value();
  // A cell is one byte, so the value the device holds must be below 255 for the sum to fit. With
  // 20 in the device the file gets 21, and the failure has to read "sent 21, read back 20".
  settings.cells[5] = static_cast<std::uint8_t>(w2min + 1);
  folder.Write("a.ini", SettingsFileBytes({}, settings));
  // The fault keeps cell 5 at its old value while the transfer runs. As the other cells in the
  // file are the device's own, cell 5 is the single difference to be found.
  const std::vector<std::string> args{"--yes", "--fault", "stuck-cell=5", "send", file};

  const CtlRun plain = Ctl(Simulated(args));
  EXPECT_EQ(plain.status, ExitFailed);
  const std::vector<std::string> lines = plain.OutLines();
  // The iterator points into lines and is used again at the end of the test, where the JSON detail
  // is compared with the log line after it.
  const auto failure = std::find(lines.begin(), lines.end(), "Error transferring the settings!");
  ASSERT_NE(failure, lines.end()) << plain.out;
  // The failure's line could be the last one, and then there would be no line behind it to read.
  ASSERT_NE(failure + 1, lines.end());
  EXPECT_EQ(*(failure + 1), "Cell 5: sent " + std::to_string(w2min + 1) + ", read back " +
                                std::to_string(w2min));

  std::vector<std::string> withJson = args;
  withJson.push_back("--json");
  const CtlRun run = Ctl(Simulated(withJson));
  EXPECT_EQ(run.status, ExitFailed);
  const Json json = Parse(run.out);
  ASSERT_TRUE(json) << run.out;
  const cJSON* mismatches = Member(json.get(), "mismatches");
  ASSERT_EQ(cJSON_GetArraySize(mismatches), 1) << run.out;
  const cJSON* cell = cJSON_GetArrayItem(mismatches, 0);
  EXPECT_EQ(Member(cell, "cell")->valueint, 5);
  EXPECT_EQ(Member(cell, "sent")->valueint, w2min + 1);
  EXPECT_EQ(Member(cell, "read")->valueint, w2min);
  const cJSON* error = Member(json.get(), "error");
  EXPECT_STREQ(cJSON_GetStringValue(Member(error, "kind")), "mismatch");
  const cJSON* detail = Member(error, "detail");
  ASSERT_EQ(cJSON_GetArraySize(detail), 1) << run.out;
  // The detail of the second run has to be word for word the line the first run logged, so both
  // forms must be built from the same wording.
  EXPECT_EQ(cJSON_GetStringValue(cJSON_GetArrayItem(detail, 0)), *(failure + 1));
}

TEST(JsonOutputTest, FlashSaysHowTheBootloaderRunEnded) {
  const test::TempDir folder;
  // The record starts at address 0 and its bytes fit into one block, which is why both "blocks"
  // and "written" are 1 below. Both runs flash this same file.
  const std::string firmware = folder.Write(
      "fw_TQ58.hex", test::DataRecord(0, test::Counting(40)) + "\n" + test::EndRecord + "\n");
  const CtlRun run = Ctl(Simulated({"--yes", "flash", firmware, "--json"}));
  ASSERT_EQ(run.status, ExitOk) << run.err;
  const Json json = Parse(run.out);
  ASSERT_TRUE(json) << run.out;
  EXPECT_STREQ(cJSON_GetStringValue(Member(json.get(), "end")), "done");
  EXPECT_EQ(Member(json.get(), "blocks")->valueint, 1);
  EXPECT_EQ(Member(json.get(), "written")->valueint, 1);
  EXPECT_TRUE(cJSON_IsTrue(Member(json.get(), "updated")));

  // The device refuses the block this time. "end" must name how the run stopped even on a failure,
  // beside the "error" member.
  const CtlRun faulty =
      Ctl(Simulated({"--yes", "--fault", "block-answer-ff", "flash", firmware, "--json"}));
  EXPECT_EQ(faulty.status, ExitFailed);
  const Json f = Parse(faulty.out);
  ASSERT_TRUE(f) << faulty.out;
  EXPECT_STREQ(cJSON_GetStringValue(Member(f.get(), "end")), "block-refused");
  EXPECT_TRUE(cJSON_IsObject(Member(f.get(), "error")));
}

TEST(JsonOutputTest, PortsFollowsTheBusOneLineAnAdapterThatComesOrGoes) {
  // The arrival is set for 3000 and the removal of port 1 for 6000, so the order of the two events
  // is fixed. The newcomer gets port ID 3.
  const std::vector<std::string> schedule{"--fault", "plug-after=3000", "--fault",
                                          "unplug-after=6000@1"};
  std::vector<std::string> args = schedule;
  // The count of 2 ends the following after the second event; without it the command would have no
  // end to test.
  args.insert(args.end(), {"ports", "--follow", "--count", "2"});
  const CtlRun text = Ctl(Simulated(args));
  ASSERT_EQ(text.status, ExitOk) << text.err;
  const std::vector<std::string> lines = text.OutLines();
  // The index size() - 2 below is unsigned and would wrap round with fewer than two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Adapter with port ID 3 plugged in");
  EXPECT_EQ(lines.back(), "Adapter with port ID 1 unplugged");

  args.push_back("--json");
  const CtlRun json = Ctl(Simulated(args));
  ASSERT_EQ(json.status, ExitOk) << json.err;
  const std::vector<std::string> objects = json.OutLines();
  // The text run may print other lines ahead of the events, so only its last two are looked at;
  // with --json the output must be the two events and nothing else.
  ASSERT_EQ(objects.size(), 2u) << json.out;
  const Json arrived = Parse(objects[0]), left = Parse(objects[1]);
  ASSERT_TRUE(arrived && left);
  EXPECT_STREQ(cJSON_GetStringValue(Member(arrived.get(), "event")), "arrived");
  EXPECT_EQ(Member(arrived.get(), "portId")->valueint, 3);
  EXPECT_STREQ(cJSON_GetStringValue(Member(left.get(), "event")), "left");
  EXPECT_EQ(Member(left.get(), "portId")->valueint, 1);
  // The log says the same in the window's language, on the error stream.
  EXPECT_NE(json.err.find("Adapter with port ID 3 plugged in"), std::string::npos);
}

TEST(JsonOutputTest, WatchPrintsOneObjectALine) {
  const CtlRun run = Ctl(Simulated({"watch", "--count", "3", "--json"}));
  ASSERT_EQ(run.status, ExitOk) << run.err;
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), 3u) << run.out;
  // Starting below zero lets the first line carry a time of 0; from then on each time must be
  // strictly later than the one before.
  double previous = -1;
  for (const std::string& line : lines) {
    const Json json = Parse(line);
    ASSERT_TRUE(json) << line;
    EXPECT_EQ(cJSON_GetArraySize(Member(json.get(), "cells")), 32);
    const double t = Member(json.get(), "t")->valuedouble;
    EXPECT_GT(t, previous);
    previous = t;
  }
}

}  // namespace
}  // namespace tq58

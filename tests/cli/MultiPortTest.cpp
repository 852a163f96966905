// A command on several adapters at once: each adapter's lines with its port ID, a summary, one
// question for all, and a status that is 0 only when every adapter succeeded.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "../support/TempDir.h"
#include "CtlRun.h"
#include "tq58ctl/MultiPort.h"

namespace tq58 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The bench options go ahead of the command and its own options: Bench(2, {"read"}) becomes
// --simulate=2 --fast read. The adapters of such a bench have the port IDs from 1 up.
std::vector<std::string> Bench(int adapters, std::vector<std::string> args) {
  args.insert(args.begin(), {"--simulate=" + std::to_string(adapters), "--fast"});
  return args;
}

// The lines of one adapter, in the order it printed them, without their prefix.
std::vector<std::string> LinesOf(const std::vector<std::string>& lines, std::uint32_t portId) {
  // The closing bracket belongs to the prefix, so that the lines of port 12 are not taken for
  // those of port 1.
  const std::string prefix = "[" + std::to_string(portId) + "] ";
  std::vector<std::string> own;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) own.push_back(line.substr(prefix.size()));
  return own;
}

TEST(PortChoiceTest, OneSeveralOrAll) {
  struct Case {
    const char* text;
    std::vector<std::uint32_t> ids;
    // Where good is false the text must be refused, and ids and all are not looked at.
    bool all, good;
  };
  // A repeated ID is dropped and the first mention keeps its place, so "5,1,5" gives 5 and 1. The
  // word "all" leaves the list empty and sets the flag instead. The highest ID is 4294967295, the
  // largest 32-bit number; one more is refused, as are 0, an empty entry, a space and capitals.
  const Case cases[] = {
      {"2", {2}, false, true},          {"1,2,5", {1, 2, 5}, false, true},
      {"5,1,5", {5, 1}, false, true},   {"all", {}, true, true},
      {"4294967295", {4294967295u}, false, true},
      {"0", {}, false, false},          {"1,,2", {}, false, false},
      {"1,", {}, false, false},         {"x", {}, false, false},
      {"-1", {}, false, false},         {"4294967296", {}, false, false},
      {"1 ,2", {}, false, false},       {"ALL", {}, false, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<PortChoice> choice = ParsePortChoice(c.text, error);
    // This has to end the test on a difference, because the lines below read through the optional.
    ASSERT_EQ(choice.has_value(), c.good) << c.text;
    if (!c.good) {
      EXPECT_THAT(error, HasSubstr("--port")) << c.text;
      continue;
    }
    EXPECT_EQ(choice->ids, c.ids) << c.text;
    EXPECT_EQ(choice->all, c.all) << c.text;
  }
}

TEST(MultiPortTest, EveryAdapterRunsTheCommandAndTheSummaryEndsTheOutput) {
  const CtlRun run = Ctl(Bench(3, {"--port", "all", "version"}));
  EXPECT_EQ(run.status, ExitOk) << run.out << run.err;
  const std::vector<std::string> lines = run.OutLines();
  for (std::uint32_t port : {1u, 2u, 3u}) {
    // The simulated devices are numbered from 4660 on by port, so port 1 has 4660 and port 3 has
    // 4662.
    const std::string id = std::to_string(4659 + port);
    // ElementsAre allows no line more or less and fixes the order within one adapter. How the
    // lines of different adapters interleave is left open, as LinesOf picks out one port at a
    // time.
    EXPECT_THAT(LinesOf(lines, port),
                ElementsAre("Connected with device. ID: " + id, "Device V1.3",
                            "Manager software V1.3x is compatible"))
        << run.out;
  }
  ASSERT_GE(lines.size(), 3u);
  // The summary follows the order of the ports, whichever adapter finished first.
  EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
              ElementsAre("port 1: device 4660: OK", "port 2: device 4661: OK",
                          "port 3: device 4662: OK"));
}

TEST(MultiPortTest, OneAdapterFailingLeavesTheOthersDoneAndTheStatusOne) {
  // Port 2's device does not answer; port 9 is not there at all.
  const CtlRun run = Ctl(Bench(3, {"--fault", "silent@2", "--port", "1,2,3,9", "read"}));
  EXPECT_EQ(run.status, ExitFailed);
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_GE(lines.size(), 4u);
  const std::vector<std::string> summary(lines.end() - 4, lines.end());
  EXPECT_EQ(summary[0], "port 1: device 4660: OK");
  // The dash stands where no device ID was learned. The reason after it is left open here; it only
  // must not read as a success.
  EXPECT_THAT(summary[1], ::testing::StartsWith("port 2: device -: "));
  EXPECT_THAT(summary[1], Not(HasSubstr("OK")));
  EXPECT_EQ(summary[2], "port 3: device 4662: OK");
  EXPECT_EQ(summary[3], "port 9: device -: the adapter with port ID 9 cannot be opened");
  EXPECT_THAT(LinesOf(lines, 1), ::testing::Contains(HasSubstr("4660")));
}

// The summary line of a port: "port 2: device 4661: OK".
std::string SummaryOf(const std::vector<std::string>& lines, std::uint32_t portId) {
  // The colon after the number keeps port 1 from matching the line of port 10. What is returned
  // starts with the device, as in "4661: OK".
  const std::string prefix = "port " + std::to_string(portId) + ": device ";
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return "(none)";
}

TEST(MultiPortTest, TheSummaryNamesTheDeviceTheConnectFound) {
  // Commands that connect and read no more than their own cells.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"counter"}, {"cells", "0", "3"}}) {
    std::vector<std::string> args{"--port", "all"};
    args.insert(args.end(), command.begin(), command.end());
    const CtlRun run = Ctl(Bench(2, args));
    SCOPED_TRACE(command[0] + "\n" + run.out);
    EXPECT_EQ(run.status, ExitOk);
    for (std::uint32_t port : {1u, 2u}) {
      const std::vector<std::string> own = LinesOf(run.OutLines(), port);
      const std::string connected = "Connected with device. ID: ";
      const auto line = std::find_if(own.begin(), own.end(), [&](const std::string& l) {
        return l.rfind(connected, 0) == 0;
      });
      ASSERT_NE(line, own.end());
      // The expected ID is cut from the adapter's own connect line and not written down here:
      // "Connected with device. ID: 4661" asks for a summary of "4661: OK".
      EXPECT_EQ(SummaryOf(run.OutLines(), port), line->substr(connected.size()) + ": OK");
    }
  }
}

TEST(MultiPortTest, EveryRefusalIsSaidInOneWording) {
  const test::TempDir folder;
  const std::string file = (folder.path() / "setup.ini").string();
  // The send needs a good file to get as far as its question; without one it would be refused for
  // another reason than the missing Yes.
  ASSERT_EQ(Ctl(Bench(1, {"save", file})).status, ExitOk);
  std::vector<std::string> reasons;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"send", file}, {"poke", "100", "85"}, {"calibrate", "W1"}}) {
    std::vector<std::string> args{"--port", "1,2"};
    args.insert(args.end(), command.begin(), command.end());
    // Nobody at a terminal to say Yes.
    const CtlRun run = Ctl(Bench(2, args));
    EXPECT_EQ(run.status, ExitFailed) << command[0];
    for (std::uint32_t port : {1u, 2u}) {
      const std::string summary = SummaryOf(run.OutLines(), port);  // "4660: reason"
      // For "4660: reason" the separator is found at 4, and the text from 6 on is the reason
      // without the device, which differs from port to port.
      reasons.push_back(summary.substr(summary.find(": ") + 2));
    }
  }
  // Three commands on two ports give six reasons, and each must equal the first.
  EXPECT_THAT(reasons, ::testing::Each(reasons.front()));
  EXPECT_FALSE(reasons.front().empty());
}

TEST(MultiPortTest, JsonGivesOneObjectPerAdapter) {
  const CtlRun run = Ctl(Bench(2, {"--port", "1,2", "version", "--json"}));
  EXPECT_EQ(run.status, ExitOk) << run.err;
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), 2u) << run.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cJSON* o = cJSON_Parse(lines[i].c_str());
    ASSERT_NE(o, nullptr) << lines[i];
    // The lines come in the order of the ports, so the object at index 0 belongs to port 1 and
    // device 4660, the one at index 1 to port 2 and device 4661.
    EXPECT_EQ(cJSON_GetObjectItem(o, "portId")->valuedouble, static_cast<double>(i + 1));
    ASSERT_NE(cJSON_GetObjectItem(o, "deviceId"), nullptr) << lines[i];
    EXPECT_EQ(cJSON_GetObjectItem(o, "deviceId")->valuedouble, 4660.0 + static_cast<double>(i));
    cJSON_Delete(o);
  }
  // The log and the summary went to the error stream.
  EXPECT_THAT(run.err, HasSubstr("port 2: device 4661: OK"));
}

TEST(MultiPortTest, AQuestionIsAskedOnceForAllAdapters) {
  // The input holds a single answer, so a second question would find nothing left to read.
  const CtlRun run = Ctl(Bench(3, {"--port", "all", "poke", "100", "85"}), "y\n",
                         /*interactive=*/true);
  EXPECT_EQ(run.status, ExitOk) << run.out << run.err;
  const std::string& err = run.err;
  std::size_t prompts = 0;
  // The search goes on one character behind each hit, so every prompt on the error stream is
  // counted once.
  for (std::size_t at = err.find("[y/N]"); at != std::string::npos; at = err.find("[y/N]", at + 1))
    ++prompts;
  EXPECT_EQ(prompts, 1u) << err;

  // No: nothing is written anywhere.
  const CtlRun refused = Ctl(Bench(3, {"--port", "all", "poke", "100", "85"}), "n\n", true);
  EXPECT_EQ(refused.status, ExitFailed);
  // An adapter on which nothing was done still gets its line in the summary.
  for (std::uint32_t port : {1u, 2u, 3u})
    EXPECT_THAT(refused.out, HasSubstr("port " + std::to_string(port) + ": device"));
}

// The session's clock once the command has run and every adapter is closed.
Millis ClockAtTheEnd(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
  // If inspect is never called the result stays at -1, which the caller's check against the settle
  // pause catches.
  Millis end = -1;
  env.inspect = [&end](Session& s) {
    // The close has to come before the clock is read, since its drain and pause are part of the
    // time being measured.
    s.device().ClosePort();
    end = s.clock().Now();
  };
  // The ASSERT macros return without a value and cannot be used in a function that returns one, so
  // a failed run is reported and the time is returned all the same.
  EXPECT_EQ(RunCtl(args, env), ExitOk) << ::testing::PrintToString(args) << out.str() << err.str();
  return end;
}

TEST(MultiPortTest, SeveralAdaptersTakeTheTimeOfOneToTheirClose) {
  // Each adapter drains and pauses before its close on its own device's thread, so the last
  // one is closed as soon as one adapter alone would be.
  for (const char* command : {"read", "version", "disconnect"}) {
    const Millis alone = ClockAtTheEnd(Bench(1, {command}));
    // The comparison below would also hold between two runs that never waited; this makes sure the
    // pause before the close is in the measured time.
    ASSERT_GT(alone, CloseSettlePauseMs) << command;
    // The times must match exactly, with no tolerance. If the adapters paused one after another,
    // two of them would already end later than one alone.
    for (const int adapters : {1, 2, 8, 16})
      EXPECT_EQ(ClockAtTheEnd(Bench(adapters, {"--port", "all", command})), alone)
          << command << " on " << adapters << " adapters";
  }
}

TEST(MultiPortTest, ACommandForOneAdapterRefusesSeveral) {
  // The first two rows choose several ports for a command that works on one; in the last the
  // command could take several, but the list itself is malformed. All are refused as usage errors,
  // with nothing on the output.
  for (const std::vector<std::string>& args :
       {Bench(2, {"--port", "1,2", "save", "/tmp/never-written.ini"}),
        Bench(2, {"--port", "all", "watch"}), Bench(2, {"--port", "1,x", "read"})}) {
    const CtlRun run = Ctl(args);
    EXPECT_EQ(run.status, ExitUsage) << ::testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("--port"));
  }
}

}  // namespace
}  // namespace tq58

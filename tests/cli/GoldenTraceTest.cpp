// Every operation's bytes on the wire and the adapter's line changes, with their times, against
// the simulated device, compared with the traces kept in tests/golden. A change to how the
// program talks to the device shows here byte by byte and pause by pause; one that is meant is
// written anew with TQ58_WRITE_GOLDEN=1 and reviewed in the diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../support/HexFiles.h"
#include "../support/TempDir.h"
#include "CtlRun.h"
#include "session/Session.h"

namespace tq58 {
namespace {

// One line a byte or a line change, by its time in line ticks (1/12000 s), the adapter's
// changes before the bytes of the same tick: "12345 > F0", "12395 < F0", "0 cbus 0x0F".
std::string Trace(const SimAdapter& adapter) {
  struct Line {
    LineTime at;
    int order;
    std::string text;
  };
  std::vector<Line> lines;
  char text[32];
  for (const SimLineChange& change : adapter.LineChanges()) {
    std::snprintf(text, sizeof text, "cbus 0x%02X", change.levels);
    lines.push_back({change.at, 0, text});
  }
  for (const SimWireByte& byte : adapter.Wire()) {
    std::snprintf(text, sizeof text, "%c %02X",
                  byte.direction == SimDirection::ToDevice ? '>' : '<', byte.value);
    lines.push_back({byte.at, 1, text});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  });
  std::string trace;
  for (const Line& line : lines) trace += std::to_string(line.at) + " " + line.text + "\n";
  return trace;
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  int status = ExitOk;
};

class GoldenTraceTest : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenTraceTest, TheWireIsAsItWas) {
  const test::TempDir folder;
  // The files an operation needs, at fixed names; their paths never reach the wire.
  folder.Write("band.ini",
               "[settings]\r\nHWID=4660\r\nVersion=132\r\n0=5\r\n1=20\r\n2=7\r\n3=17\r\n4=83\r\n"
               "9=30\r\n15=40\r\n19=1\r\n20=144\r\n21=3\r\n25=100\r\n26=3\r\n27=200\r\n");
  folder.Write("ids.json", R"({"DATE": "2024-03", "IDS": [{"ID": 4711, "TYP": "TQ58-A"}]})");
  folder.Write("fw_TQ58.hex", test::DataRecord(0, {1, 2, 3}) + "\n" +
                                  test::DataRecord(64, {4, 5}) + "\n" + test::EndRecord + "\n");
  std::vector<std::string> args = {"--simulate", "--fast", "--yes"};
  for (const std::string& arg : GetParam().args)
    args.push_back(arg.rfind("@", 0) == 0 ? folder.File(arg.substr(1)) : arg);

  std::istringstream in;
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
  std::string trace;
  env.inspect = [&trace](Session& s) { trace = Trace(*s.bench()->FindAdapter(1)); };
  const int status = RunCtl(args, env);
  ASSERT_EQ(status, GetParam().status) << out.str() << err.str();
  ASSERT_FALSE(trace.empty());

  const std::string file = std::string(TQ58_GOLDEN_DIR) + "/" + GetParam().name + ".trace";
  if (const char* write = std::getenv("TQ58_WRITE_GOLDEN"); write && std::string(write) == "1") {
    std::ofstream(file, std::ios::binary) << trace;
    GTEST_SKIP() << "written: " << file;
  }
  std::ifstream kept(file, std::ios::binary);
  ASSERT_TRUE(kept) << "no golden trace " << file << " (TQ58_WRITE_GOLDEN=1 writes it)";
  const std::string expected{std::istreambuf_iterator<char>(kept), {}};
  if (trace == expected) return;
  // The first line that differs, rather than two long texts.
  std::istringstream a(expected), b(trace);
  std::string was, now;
  for (int line = 1;; ++line) {
    const bool moreWas = static_cast<bool>(std::getline(a, was));
    const bool moreNow = static_cast<bool>(std::getline(b, now));
    if (!moreWas && !moreNow) break;
    if (!moreWas || !moreNow || was != now) {
      FAIL() << GetParam().name << ", line " << line << ": was '" << (moreWas ? was : "(end)")
             << "', is '" << (moreNow ? now : "(end)") << "'";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, GoldenTraceTest,
    ::testing::Values(Case{"connect", {"connect"}}, Case{"version", {"version"}},
                      Case{"read", {"read"}}, Case{"disconnect", {"disconnect"}},
                      Case{"send", {"send", "@band.ini"}},
                      Case{"calibrate_W1", {"calibrate", "W1"}},
                      Case{"calibrate_W2", {"calibrate", "W2"}},
                      Case{"calibrate_W3", {"calibrate", "W3"}},
                      Case{"calibrate_DAC_MIN", {"calibrate", "DAC_MIN"}},
                      Case{"calibrate_DAC_MAX", {"calibrate", "DAC_MAX"}},
                      Case{"calibrate_REF", {"calibrate", "REF"}},
                      Case{"adjust", {"adjust", "0", "500"}},
                      // Up to the last step, one beyond the editor's range, and not reached.
                      Case{"adjust_unreached", {"adjust", "30", "1023"}, ExitFailed},
                      Case{"id_write", {"id", "@ids.json", "4711", "--write"}},
                      Case{"cells", {"cells", "198", "202"}},
                      Case{"poke", {"poke", "248", "7"}}, Case{"counter", {"counter"}},
                      Case{"flash", {"flash", "@fw_TQ58.hex"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
}  // namespace tq58

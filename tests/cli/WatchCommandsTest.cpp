// tq58ctl watch against the simulated bench on virtual time: a CSV line per read-out of the
// continuous read-out, on the standard output and in a file, until the count, a failed
// read-out or Ctrl-C.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "CtlRun.h"
#include "chart/Csv.h"

namespace tq58 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream s(line);
  for (std::string field; std::getline(s, field, ',');) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// t_s of a line, in milliseconds.
long long Elapsed(const std::string& line) {
  const std::string t = Fields(line).at(1);
  const auto point = t.find('.');
  return std::stoll(t.substr(0, point)) * 1000 + std::stoll(t.substr(point + 1));
}

std::filesystem::path ScratchFile(const std::string& name) {
  const auto info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::temp_directory_path() /
         (std::string("tq58-") + info->name() + "-" + std::to_string(::getpid()) + "-" + name);
}

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WatchCommandsTest, ALinePerReadOutOnTheSessionsClock) {
  const CtlRun run = Ctl(Simulated({"watch", "--count", "4", "--interval", "2000"}));
  ASSERT_EQ(run.status, ExitOk) << run.err;
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], CsvHeader());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(Fields(lines[i]).size(), 15u) << lines[i];
    EXPECT_EQ(Fields(lines[i]).at(8), "0") << "a free sensor is in no window";
    if (i < 2) continue;
    // The interval runs from one read-out's end to the next one's: 2 s and the exchange.
    const long long step = Elapsed(lines[i]) - Elapsed(lines[i - 1]);
    EXPECT_GT(step, 2000);
    EXPECT_LT(step, 2500);
  }
  // The log is on the error stream; the output is the lines alone.
  EXPECT_THAT(run.err, HasSubstr("Connected with device. ID: 4660"));
}

TEST(WatchCommandsTest, RecordsTheSameLinesInTheFile) {
  const std::filesystem::path file = ScratchFile("watch.csv");
  const CtlRun run = Ctl(Simulated({"watch", "--count", "3", "--csv", file.string()}));
  ASSERT_EQ(run.status, ExitOk) << run.err;
  EXPECT_EQ(FileText(file), run.out);
  EXPECT_EQ(run.OutLines().size(), 4u);
  std::filesystem::remove(file);
}

// An output stream that presses Ctrl-C when the watch has written `lines` lines.
class InterruptingBuffer final : public std::stringbuf {
 public:
  explicit InterruptingBuffer(int lines) : lines_(lines) {}

 protected:
  int sync() override {
    const std::string text = str();
    if (!raised_ && std::count(text.begin(), text.end(), '\n') >= lines_) {
      raised_ = true;
      std::raise(SIGINT);
    }
    return 0;
  }

 private:
  int lines_;
  bool raised_ = false;
};

TEST(WatchCommandsTest, CtrlCEndsAtTheReadOutsEndWithTheFileComplete) {
  const std::filesystem::path file = ScratchFile("interrupted.csv");
  InterruptingBuffer buffer(1 + 3);  // the header and three read-outs
  std::ostream out(&buffer);
  std::istringstream in;
  std::ostringstream err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};

  const int status = RunCtl(Simulated({"watch", "--csv", file.string()}), env);

  EXPECT_EQ(status, ExitOk) << err.str();
  const std::string printed = buffer.str();
  EXPECT_EQ(FileText(file), printed);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4);
  EXPECT_EQ(printed.back(), '\n');
  // The handler is gone with the command: the default one is back.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, nullptr);  // SIG_DFL
  std::filesystem::remove(file);
}

TEST(WatchCommandsTest, AFailedReadOutEndsWithTheLinesSoFar) {
  const std::filesystem::path file = ScratchFile("unplugged.csv");
  // The adapter fails the sixth frame: the third read-out after the connect's.
  const CtlRun run =
      Ctl(Simulated({"--fault", "unplug-on-write=6", "watch", "--csv", file.string()}));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_THAT(run.err, HasSubstr("Connection to the adapter with port ID 1 lost!"));
  EXPECT_EQ(FileText(file), run.out);
  EXPECT_GE(run.OutLines().size(), 2u);
  std::filesystem::remove(file);
}

TEST(WatchCommandsTest, TheAdapterLeavingTheBusEndsTheWatchAtOnce) {
  const CtlRun run = Ctl(Simulated({"--fault", "unplug-after=3000@1", "watch"}));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_THAT(run.err, HasSubstr("Adapter with port ID 1 unplugged"));
  // Not after the next read-out's time-out.
  EXPECT_THAT(run.err, Not(HasSubstr("No or wrong answer")));
  EXPECT_GE(run.OutLines().size(), 2u);
}

// JSON Lines to the end: the read-outs, then the failure's object, each on a line of its own.
TEST(WatchCommandsTest, WithJsonTheFailureIsALineOfItsOwnToo) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const struct {
    std::vector<std::string> args;
    const char* kind;
    bool readOuts;  // read-out lines come before the failure's
  } cases[] = {
      {{"--fault", "unplug-after=3000@1", "watch", "--json"}, "adapter-lost", true},
      {{"--fault", "silent", "watch", "--json"}, "no-answer", false},
      {{"watch", "--csv", folder.string(), "--json"}, "cannot-write", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const CtlRun run = Ctl(Simulated(c.args));
    EXPECT_NE(run.status, ExitOk);
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.size() > 1, c.readOuts) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::unique_ptr<cJSON, decltype(&cJSON_Delete)> object(cJSON_Parse(lines[i].c_str()),
                                                                  cJSON_Delete);
      ASSERT_TRUE(object) << lines[i];
      const cJSON* error = cJSON_GetObjectItemCaseSensitive(object.get(), "error");
      EXPECT_EQ(error != nullptr, i + 1 == lines.size()) << lines[i];
      if (error) {
        EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(error, "kind")), c.kind);
      }
    }
  }
}

TEST(WatchCommandsTest, UnusableOptions) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const struct {
    std::vector<std::string> args;
    const char* what;
  } cases[] = {
      {{"watch", "--interval", "0"}, "no interval"},
      {{"watch", "--count", "0"}, "no read-out"},
      {{"watch", "--csv", folder.string()}, "a folder for the file"},
  };
  for (const auto& c : cases) {
    const CtlRun run = Ctl(Simulated(c.args));
    EXPECT_EQ(run.status, ExitUsage) << c.what;
    EXPECT_EQ(run.OutLines().size(), 0u) << c.what;
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("Connected"))) << c.what;
  }
}

TEST(WatchCommandsTest, PortsFollowOnVirtualTimeGoesFromOneChangeOfTheBenchToTheNext) {
  // Not in steps of its look at the bus: the clock ends where the last change was set.
  std::istringstream in;
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
  Millis end = -1;
  env.inspect = [&end](Session& s) { end = s.clock().Now(); };
  const int status = RunCtl(Simulated({"--fault", "plug-after=3001", "--fault",
                                       "unplug-after=600007@1", "ports", "--follow", "--count",
                                       "2"}),
                            env);
  ASSERT_EQ(status, ExitOk) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("Adapter with port ID 1 unplugged"));
  EXPECT_EQ(end, 600'007);
}

}  // namespace
}  // namespace tq58

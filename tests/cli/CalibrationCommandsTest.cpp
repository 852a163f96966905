// tq58ctl calibrate and adjust against the simulated bench.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "CtlRun.h"

namespace tq58 {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the calibrate and adjust commands in-process on the simulated bench and checks their exit
// status, their log lines and the order of questions and device access. Ctl keeps output and error
// stream apart for the tests that look at one of them. RunTogether sends both into one stream, so
// that positions in a single text show what came first. Confirmations are decided by --yes, by
// scripted answers or by the lack of a terminal.
TEST(CalibrationCommandsTest, EachCalibrationWithAndWithoutAWrongAcknowledgement) {
  const struct {
    const char* name;
    const char* start;
    const char* failure;
  } rows[] = {
      {"W1", "-> Abgleich -1- wird ausgeführt !", "-> AUFRUF Kalibrierung -1- FEHLGESCHLAGEN!"},
      {"W2", "-> Abgleich -2- wird ausgeführt !", "-> AUFRUF Kalibrierung -2- FEHLGESCHLAGEN!"},
      {"W3", "-> Abgleich -3- wird ausgeführt !", "-> AUFRUF Kalibrierung -3- FEHLGESCHLAGEN!"},
      {"DAC_MIN", "-> DAC Min wird ausgeführt !", "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"},
      {"DAC_MAX", "-> DAC Max wird ausgeführt !", "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
      {"REF", "-> Referenzwertübernahme wird ausgeführt !",
       "-> AUFRUF Referenzwert FEHLGESCHLAGEN!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CtlRun run = Ctl(InGerman(Simulated({"--yes", "calibrate", row.name})));
    EXPECT_EQ(run.status, ExitOk) << run.out << run.err;
    EXPECT_THAT(run.OutLines(), Contains(row.start));
    EXPECT_EQ(run.OutLines().back(), "Gerät wurde ausgelesen!");

    // The same calibration again with a wrong acknowledgement. The failure text has to be the last
    // line, so a read-out that went on after it would fail the test.
    run = Ctl(
        InGerman(Simulated({"--yes", "--fault", "calibration-ack=0x55", "calibrate", row.name})));
    EXPECT_EQ(run.status, ExitFailed);
    EXPECT_EQ(run.OutLines().back(), row.failure);
  }
}

// Without --yes and without a terminal the question counts as No. The empty output is the proof
// that the question comes before the connect, which would have logged a line.
TEST(CalibrationCommandsTest, ARefusedCalibrationDoesNotEvenConnect) {
  const CtlRun run = Ctl(Simulated({"calibrate", "W1"}));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("refused"));
  // Asked on a terminal, Yes goes ahead.
  EXPECT_EQ(Ctl(Simulated({"calibrate", "W1"}), "j\n", true).status, ExitOk);
}

TEST(CalibrationCommandsTest, AdjustmentToAReachableAndAnUnreachableTarget) {
  CtlRun run = Ctl(InGerman(Simulated({"--yes", "adjust", "0", "500"})));
  EXPECT_EQ(run.status, ExitOk) << run.out;
  EXPECT_THAT(run.OutLines(), Contains("Abgleichwert erfolgreich erreicht!"));
  EXPECT_THAT(run.OutLines(), Contains("-> DAC Max wird ausgeführt !"));

  // 1023 is the highest target the command accepts and cannot be reached from 30. The miss skips
  // the DAC Max calibration, yet the reference value is still taken over.
  run = Ctl(InGerman(Simulated({"--yes", "adjust", "30", "1023"})));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_THAT(run.OutLines(), Contains("Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"));
  EXPECT_THAT(run.OutLines(), Not(Contains("-> DAC Max wird ausgeführt !")));
  EXPECT_THAT(run.OutLines(), Contains("-> Referenzwertübernahme wird ausgeführt !"));
}

// The questions and the log in one stream, in the order they were written, as a terminal shows
// them.
struct Together {
  // Stays -1 until RunCtl has returned.
  int status = -1;
  std::string text;
  // Gives npos for a text that does not occur. As npos is the largest size_t, a missing question
  // on the left of EXPECT_LT fails the comparison.
  std::size_t At(const std::string& what) const { return text.find(what); }
};
Together RunTogether(const std::vector<std::string>& args, const std::string& input,
                     bool interactive) {
  std::istringstream in(input);
  std::ostringstream both;
  // Output and error stream are the same object here, which is what keeps the questions (error
  // stream) and the log (output) in the order they were written.
  CtlEnvironment env{in, both, both, interactive, SessionOptions::Preferences::Memory};
  Together run;
  run.status = RunCtl(args, env);
  run.text = both.str();
  return run;
}

// The first answer belongs to DAC Max, the second to the reference value. With "n\ny\n" the DAC
// Max calibration is left out, the reference value is taken over and the run still ends in
// ExitFailed: one refusal is enough.
TEST(CalibrationCommandsTest, TheAdjustmentAsksBothQuestionsFirstAndARefusalFails) {
  const std::string dacMax = "-> DAC Max wird ausgeführt !";
  const std::string reference = "-> Referenzwertübernahme wird ausgeführt !";
  const struct {
    const char* answers;
    bool interactive;
    int status;
    bool dacMaxRuns, referenceRuns;
  } cases[] = {
      {"y\ny\n", true, ExitOk, true, true},
      {"n\ny\n", true, ExitFailed, false, true},
      {"y\nn\n", true, ExitFailed, true, false},
      {"", false, ExitFailed, false, false},  // no terminal: both refused
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    const Together run =
        RunTogether(InGerman(Simulated({"adjust", "5", "600"})), c.answers, c.interactive);
    EXPECT_EQ(run.status, c.status) << run.text;
    // Both questions before the device is even restarted, whatever their answers.
    const std::size_t connected = run.At("Mit Gerät verbunden");
    // Has to stop the test here: with the connect line missing, connected would be npos and the
    // two comparisons below would hold for any question found.
    ASSERT_NE(connected, std::string::npos) << run.text;
    EXPECT_LT(run.At("DAC Max durchgeführt werden ?"), connected) << run.text;
    EXPECT_LT(run.At("Referenzwert durchgeführt werden ?"), connected) << run.text;
    // The answers apply where the calibrations fall: the target is reached.
    EXPECT_NE(run.At("Abgleichwert erfolgreich erreicht!"), std::string::npos) << run.text;
    EXPECT_EQ(run.At(dacMax) != std::string::npos, c.dacMaxRuns) << run.text;
    EXPECT_EQ(run.At(reference) != std::string::npos, c.referenceRuns) << run.text;
  }
  // With --json the refusal is the error.
  const CtlRun json = Ctl(Simulated({"adjust", "5", "600", "--json"}));
  EXPECT_EQ(json.status, ExitFailed);
  cJSON* object = cJSON_Parse(json.out.c_str());
  ASSERT_NE(object, nullptr) << json.out;
  // cJSON lookups pass a null object through as null, so a missing "error" ends as an empty kind
  // in the comparison instead of a crash.
  const cJSON* kind = cJSON_GetObjectItem(cJSON_GetObjectItem(object, "error"), "kind");
  EXPECT_STREQ(cJSON_IsString(kind) ? kind->valuestring : "", "refused") << json.out;
  cJSON_Delete(object);
}

// Three adapters share one pair of questions, so two prompts are expected, not six. The No to the
// second question applies to each adapter, which is why none of them may be reported as OK.
TEST(CalibrationCommandsTest, OnSeveralAdaptersTheAdjustmentAsksBeforeAnyIsTouched) {
  const Together run = RunTogether(
      {"--simulate=3", "--fast", "--port", "all", "adjust", "5", "600"}, "y\nn\n", true);
  EXPECT_EQ(run.status, ExitFailed) << run.text;
  std::size_t prompts = 0;
  for (std::size_t at = run.At("[y/N]"); at != std::string::npos; at = run.text.find("[y/N]", at + 1))
    ++prompts;
  EXPECT_EQ(prompts, 2u) << run.text;
  const std::size_t lastPrompt = run.text.rfind("[y/N]");
  EXPECT_LT(lastPrompt, run.At("Connected with device")) << run.text;
  for (const char* port : {"port 1: ", "port 2: ", "port 3: "}) {
    const std::size_t line = run.At(port);
    ASSERT_NE(line, std::string::npos) << run.text;
    // Searches from the port's first mention to the end of the text, so an OK of a later port
    // fails this one as well.
    EXPECT_EQ(run.text.find(": OK", line), std::string::npos) << run.text;
  }
}

TEST(CalibrationCommandsTest, BadArgumentsAreUsageErrors) {
  // Only the first element spells out its type: the list's element type is deduced from it, and a
  // bare braced list gives nothing to deduce from. 1024 is one past the highest target accepted.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"calibrate"},
                                               {"calibrate", "W4"},
                                               {"adjust", "0"},
                                               {"adjust", "35", "100"},
                                               {"adjust", "0", "1024"},
                                               {"adjust", "x", "100"}}) {
    EXPECT_EQ(Ctl(Simulated(args)).status, ExitUsage) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace tq58

// tq58ctl calibrate and adjust against the simulated bench.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CtlRun.h"

namespace tq58 {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Each row runs twice in German, because the expected lines are the program's German texts. Both
// runs carry --yes, since Ctl has no terminal by default and the question would otherwise be
// refused before the calibration starts.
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
    // A calibration that succeeds ends with a read-out, so this line has to be the last one and
    // not merely present.
    EXPECT_EQ(run.OutLines().back(), "Gerät wurde ausgelesen!");

    // The fault makes the device acknowledge with 0x55. The failure line must then come last,
    // which also shows that no read-out message follows it.
    run = Ctl(
        InGerman(Simulated({"--yes", "--fault", "calibration-ack=0x55", "calibrate", row.name})));
    EXPECT_EQ(run.status, ExitFailed);
    EXPECT_EQ(run.OutLines().back(), row.failure);
  }
}

// The empty standard output is the evidence: a connect would have logged its line there. The
// refusal itself goes to the error stream.
TEST(CalibrationCommandsTest, ARefusedCalibrationDoesNotEvenConnect) {
  const CtlRun run = Ctl(Simulated({"calibrate", "W1"}));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("refused"));
  // Asked on a terminal, Yes goes ahead.
  EXPECT_EQ(Ctl(Simulated({"calibrate", "W1"}), "j\n", true).status, ExitOk);
}

// Both runs carry valid arguments and differ in the outcome. The DAC Max step is logged when the
// target is reached and must be absent when it is not, while the reference value is still taken
// over in the failing run.
TEST(CalibrationCommandsTest, AdjustmentToAReachableAndAnUnreachableTarget) {
  CtlRun run = Ctl(InGerman(Simulated({"--yes", "adjust", "0", "500"})));
  EXPECT_EQ(run.status, ExitOk) << run.out;
  EXPECT_THAT(run.OutLines(), Contains("Abgleichwert erfolgreich erreicht!"));
  EXPECT_THAT(run.OutLines(), Contains("-> DAC Max wird ausgeführt !"));

  run = Ctl(InGerman(Simulated({"--yes", "adjust", "30", "1023"})));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_THAT(run.OutLines(), Contains("Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"));
  EXPECT_THAT(run.OutLines(), Not(Contains("-> DAC Max wird ausgeführt !")));
  EXPECT_THAT(run.OutLines(), Contains("-> Referenzwertübernahme wird ausgeführt !"));
}

TEST(CalibrationCommandsTest, BadArgumentsAreUsageErrors) {
  // The values sit just outside what is accepted: 1023 is a valid target above, 1024 is not, and
  // 30 is a valid first argument while 35 is not. No --yes is given, so ExitUsage instead of
  // ExitFailed shows that the arguments are rejected before a question can be refused.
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

// tq58ctl cells, poke and counter against the simulated bench.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CtlRun.h"

namespace tq58 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The log's first line in English. 4660 is 0x1234, the two bytes the next test reads from cells
// 200 and 201: 0x12 * 256 + 0x34.
const std::string Connected = "Connected with device. ID: 4660";

TEST(MemoryCommandsTest, CellsListsEachCellOfTheRange) {
  // The simulated device keeps its ID in cells 200 and 201; unused cells hold 0xFF.
  CtlRun run = Ctl(Simulated({"cells", "199", "201"}));
  EXPECT_EQ(run.status, ExitOk) << run.err;
  EXPECT_THAT(run.OutLines(), ElementsAre(Connected, "Adr:199 -> 0xFF (255)",
                                          "Adr:200 -> 0x12 (18)", "Adr:201 -> 0x34 (52)"));
  // Both ends belong to the range, so 199 to 201 gave three lines. A start above the end is an
  // empty range, not an error, and still connects.
  run = Ctl(Simulated({"cells", "20", "5"}));
  EXPECT_EQ(run.status, ExitOk);
  EXPECT_THAT(run.OutLines(), ElementsAre(Connected));
}

TEST(MemoryCommandsTest, PokeAsksBeforeItConnectsAndWritesWithoutReadingBack) {
  // With neither --yes nor a terminal the write is refused; the empty output shows that no connect
  // line came first.
  CtlRun run = Ctl(Simulated({"poke", "248", "0"}));
  EXPECT_EQ(run.status, ExitFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("refused"));

  run = Ctl(Simulated({"--yes", "--trace", "poke", "248", "0"}));
  EXPECT_EQ(run.status, ExitOk) << run.err;
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Adr:")));
  // Here the yes comes from the input, with the terminal flag set.
  EXPECT_EQ(Ctl(Simulated({"poke", "248", "0"}), "y\n", true).status, ExitOk);
}

TEST(MemoryCommandsTest, CounterInEitherLanguage) {
  EXPECT_THAT(Ctl(Simulated({"counter"})).OutLines(),
              ElementsAre(Connected, "Number of updates: 0"));
  EXPECT_THAT(Ctl(InGerman(Simulated({"counter"}))).OutLines(),
              ElementsAre("Mit Gerät verbunden. ID: 4660", "Anzahl Update: 0"));
  const CtlRun silent = Ctl(Simulated({"--fault", "silent", "counter"}));
  EXPECT_EQ(silent.status, ExitFailed);
  // This failure is a log line, so it is looked for on the output and not on the error stream.
  EXPECT_THAT(silent.OutLines(), ::testing::Contains("NOT connected (1) !"));
}

TEST(MemoryCommandsTest, AddressesAndValuesOutOfRangeAreUsageErrors) {
  // An entry is past a limit or has the wrong number of arguments: 248 is poked above and 249 is
  // refused, and 256 no longer fits a byte. The first entry spells out its type so that the rest
  // can be plain lists.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"cells", "0"},
                                               {"cells", "0", "256"},
                                               {"cells", "-1", "3"},
                                               {"poke", "249", "0"},
                                               {"poke", "0", "256"},
                                               {"poke", "1"},
                                               {"counter", "1"}}) {
    EXPECT_EQ(Ctl(Simulated(args)).status, ExitUsage) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace tq58

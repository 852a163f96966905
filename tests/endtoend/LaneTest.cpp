// The choice of the device the end-to-end cases run against, and the port ID it takes from
// TQ58_TEST_PORT. Only in the simulated lane's registration: it needs no device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Lane.h"

namespace tq58::endtoend {
namespace {

using ::testing::HasSubstr;

// The limit is tried from both sides, 4294967295 and 4294967296. The twenty nines would not fit 64
// bits either, but the parser gives up at the tenth digit, where 9999999999 passes the limit.
// Leading zeros are plain decimal: "0042" is 42, not octal.
TEST(LaneChoice, APortIdIsDecimalDigitsOnlyWithinThirtyTwoBits) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> port;
  } cases[] = {
      {"1", 1u},
      {"2718281828", 2718281828u},
      {"0042", 42u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"12a", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x1F", std::nullopt},
      {"1.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePortId(c.text), c.port) << "'" << c.text << "'";
}

TEST(LaneChoice, TheSimulatedLaneIgnoresThePortVariable) {
  // The cast is needed because a bare nullptr has a type of its own, and the loop's braced list
  // must have one element type. "junk" would make either of the other requests Invalid.
  for (const char* variable : {static_cast<const char*>(nullptr), "7", "junk"}) {
    const Lane lane = ChooseLane(LaneRequest::Simulated, variable);
    EXPECT_EQ(lane.kind, Lane::Kind::Simulated);
    // No --port here although the port is 1, because portNamed is false in this lane.
    EXPECT_EQ(lane.Arguments(), (std::vector<std::string>{"--simulate", "--fast"}));
    EXPECT_EQ(lane.port, 1u);
  }
}

TEST(LaneChoice, ThePortVariableNamesTheRealDevice) {
  // Once the variable is set, Either must give the same lane as Hardware.
  for (LaneRequest request : {LaneRequest::Hardware, LaneRequest::Either}) {
    const Lane lane = ChooseLane(request, "2718281828");
    EXPECT_EQ(lane.kind, Lane::Kind::Hardware);
    EXPECT_EQ(lane.Arguments(), (std::vector<std::string>{"--port", "2718281828"}));
    EXPECT_EQ(lane.port, 2718281828u);
  }
}

TEST(LaneChoice, WithoutThePortVariableTheHardwareLaneIsSkipped) {
  const Lane hardware = ChooseLane(LaneRequest::Hardware, nullptr);
  EXPECT_EQ(hardware.kind, Lane::Kind::Skipped);
  EXPECT_THAT(hardware.message, HasSubstr("TQ58_TEST_PORT is not set"));
  // Run by hand without a lane, the program takes the simulated device.
  EXPECT_EQ(ChooseLane(LaneRequest::Either, nullptr).kind, Lane::Kind::Simulated);
}

TEST(LaneChoice, APortVariableThatIsNoPortIdFailsWithItsValue) {
  for (LaneRequest request : {LaneRequest::Hardware, LaneRequest::Either}) {
    // The empty text stands for a variable that is set to nothing, which must not pass for an
    // unset one; 4294967296 is one past the largest port ID.
    for (const char* variable : {"", "abc", "12 34", "-5", "4294967296"}) {
      const Lane lane = ChooseLane(request, variable);
      EXPECT_EQ(lane.kind, Lane::Kind::Invalid) << "'" << variable << "'";
      // The value is expected between quotes, so an empty one still shows in the message, as ''.
      EXPECT_THAT(lane.message, HasSubstr(std::string("TQ58_TEST_PORT='") + variable + "'"));
      EXPECT_THAT(lane.message, HasSubstr("digits only"));
    }
  }
}

}  // namespace
}  // namespace tq58::endtoend

// The end-to-end cases' program: Google Test's options, then the lane.
//   tq58_endtoend_tests [--gtest_...] [--lane=simulated|--lane=hardware]

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Lane.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  using tq58::endtoend::LaneRequest;
  // Either stays when no lane option is given; if several are given, the last one wins.
  LaneRequest request = LaneRequest::Either;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lane=simulated") == 0) {
      request = LaneRequest::Simulated;
    } else if (std::strcmp(argv[i], "--lane=hardware") == 0) {
      request = LaneRequest::Hardware;
    } else {
      // Exit status 2 keeps a bad command line apart from failed tests, for which RUN_ALL_TESTS
      // returns 1.
      std::cerr << argv[0] << ": unknown argument " << argv[i]
                << " (expected --lane=simulated or --lane=hardware)\n";
      return 2;
    }
  }
  // Must come before RUN_ALL_TESTS; getenv returns null when the variable is unset.
  tq58::endtoend::SetCurrentLane(
      tq58::endtoend::ChooseLane(request, std::getenv(tq58::endtoend::PortVariable)));
  return RUN_ALL_TESTS();
}

// The USB cases' program: under umockdev's preload library, then Google Test.

#include <gtest/gtest.h>

#include "UnderPreload.h"

int main(int argc, char** argv) {
  tq58::usbemu::RunUnderPreload(argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

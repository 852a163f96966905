#include <gtest/gtest.h>

#include "tq58/PortId.h"

namespace tq58::test {
namespace {

TEST(Fnv1a32, MatchesThePublishedVectors) {
  struct Case {
    const char* text;
    std::uint32_t hash;
  };
  for (const Case& c : {Case{"", 0x811C9DC5u}, Case{"a", 0xE40C292Cu}, Case{"foobar", 0xBF9CF968u}})
    EXPECT_EQ(Fnv1a32(c.text), c.hash) << '"' << c.text << '"';
}

TEST(PortIdFromText, MovesAHashOfZeroToOne) {
  ASSERT_EQ(Fnv1a32("eSN.1"), 0u);  // a text that really hashes to 0
  EXPECT_EQ(PortIdFromText("eSN.1"), 1u);
  EXPECT_EQ(PortIdFromText("foobar"), 0xBF9CF968u);
}

}  // namespace
}  // namespace tq58::test

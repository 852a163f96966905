#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/Exchange.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

TEST(FrameTest, ChecksumWrapsModulo256) {
  EXPECT_EQ(CellReadFrame(0xFF), (CommandFrame{0xFF, 0xFE, 0xFD}));
  EXPECT_EQ(FunctionFrame(0xF0), (CommandFrame{0xF0, 0xFF, 0xEF}));
  EXPECT_EQ(CellWriteFrame(5, 0x10), (CommandFrame{0x10, 0x05, 0x15}));
  EXPECT_EQ(CellWriteFrame(31, 0xF0), (CommandFrame{0xF0, 0x1F, 0x0F}));
  for (int code = 0; code < 256; ++code) {
    const auto f = FunctionFrame(static_cast<std::uint8_t>(code));
    EXPECT_EQ(f[2], static_cast<std::uint8_t>(code - 1)) << code;
  }
}

TEST(TraceLineTest, Formats) {
  EXPECT_EQ(ByteTraceLine(0, 0x0D), "#0 -> 0x0D (13)");
  EXPECT_EQ(ByteTraceLine(54, 0xFF), "#54 -> 0xFF (255)");
  EXPECT_EQ(CellTraceLine(200, 5), "Adr:200 -> 0x05 (5)");
}

class WriteCellVerifiedTest : public AppFixture {};

TEST_F(WriteCellVerifiedTest, ReadBackCases) {
  struct Case {
    Bytes readBack;
    bool trace;
    int result;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {{0x05, 0x05}, true, 5, {"Adr:200 -> 0x05 (5)", "Adr:200 -> 0x05 (5)"}},
      {{0x05, 0x06}, true, -1, {"Adr:200 -> 0x05 (5)"}},
      {{0x07, 0x07}, true, -1, {"Adr:200 -> 0x05 (5)", "Adr:200 -> 0x07 (7)"}},
      {{0x05}, true, -1, {"Adr:200 -> 0x05 (5)"}},
      {{0x05, 0x05}, false, 5, {}},
  };
  for (const Case& c : cases) {
    app.form.Memo1.Clear();
    ftd.writes.clear();
    app.link.TraceEnabled = c.trace;
    ftd.replies = {{}, c.readBack};  // nothing after the write, the read-back after the read
    const Millis start = clock.Now();
    EXPECT_EQ(WriteCellVerified(app, 200, 5), c.result);
    EXPECT_EQ(Log(), c.log);
    EXPECT_THAT(ftd.writes, ElementsAre(Bytes{0x05, 0xC8, 0xCD}, Bytes{0xC8, 0xFE, 0xC6}));
    EXPECT_GE(clock.Now() - start, 583);
  }
}

TEST_F(WriteCellVerifiedTest, NoAdapterGivesMinusOneWithoutSending) {
  ftd.adapters.clear();
  EXPECT_EQ(WriteCellVerified(app, 201, 1), -1);
  EXPECT_TRUE(ftd.writes.empty());
}

}  // namespace
}  // namespace tq58::test

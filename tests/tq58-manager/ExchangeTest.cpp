/*
 * Checks the exchange with the device from the bottom up: how command frames and trace lines are
 * built, how a reply is judged, and how a cell write is confirmed by reading it back. A frame goes
 * out through the link, which returns the received bytes with a status set by that command's own
 * check. The verified write uses two such frames, and its result is the value or -1. The last test
 * covers the bit masks that move the adapter's lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "state/App.h"
#include "device/DeviceInternals.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

// The third byte is the sum of the first two, cut to eight bits: 0xF0 + 0x1F = 0x10F gives 0x0F. A
// function frame has 0xFF in the middle, so its sum is the code less one, and code 0 gives 0xFF.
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
  // The cell is read back as two copies. If they differ or one is missing, only the write is
  // traced. Two equal copies are traced even when they hold the wrong value, as with 0x07, but the
  // result is still -1. Tracing doesn't alter the result.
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
    app.device.SetTraceEnabled(c.trace);
    ftd.replies = {{}, c.readBack};  // nothing after the write, the read-back after the read
    const Millis start = clock.Now();
    EXPECT_EQ(Internal(app.device).WriteCellVerified(200, 5), c.result);
    EXPECT_EQ(Log(), c.log);
    // The write frame is value, address, sum; the read frame is address 0xC8 (200), 0xFE, sum.
    EXPECT_THAT(ftd.writes, ElementsAre(Bytes{0x05, 0xC8, 0xCD}, Bytes{0xC8, 0xFE, 0xC6}));
    EXPECT_GE(clock.Now() - start, 583);
  }
}

TEST_F(WriteCellVerifiedTest, NoAdapterGivesMinusOneWithoutSending) {
  ftd.adapters.clear();
  EXPECT_EQ(Internal(app.device).WriteCellVerified(201, 1), -1);
  EXPECT_TRUE(ftd.writes.empty());
}

// The one exchange, whatever the command: what came back, and how it was judged.
class LinkExchangeTest : public AppFixture {};

TEST_F(LinkExchangeTest, RepliesAreJudgedByTheirCommandsCheck) {
  using S = Reply::Status;
  struct Case {
    const char* what;
    const DeviceCommand& command;
    std::uint8_t value;
    Bytes reply;
    bool readFails;
    S status;
    int received;
  };
  // Each command brings its own rule: a checksum, its code echoed, the same byte twice, or no
  // condition, where even an empty reply is Ok. Too few bytes count as Short, not as a bad check,
  // and a failing read as Lost.
  const Case cases[] = {
      {"sum good", protocol::Version, 0x01, {0x0D, 0x12, 0x34, 0x0D, 0x60}, false, S::Ok, 5},
      {"sum bad", protocol::Version, 0x01, {0x0D, 0x12, 0x34, 0x0D, 0x61}, false, S::BadCheck, 5},
      {"short", protocol::Version, 0x01, {0x0D, 0x12}, false, S::Short, 2},
      {"code echoed", protocol::CalibrateW2, 0xC2, {0xC2}, false, S::Ok, 1},
      {"other code", protocol::CalibrateW2, 0xC2, {0xC3}, false, S::BadCheck, 1},
      {"cell twice", protocol::CellRead, 9, {0x2A, 0x2A}, false, S::Ok, 2},
      {"cell differs", protocol::CellRead, 9, {0x2A, 0x2B}, false, S::BadCheck, 2},
      {"any answer", protocol::UpdateMode, FnUpdateMode, {}, false, S::Ok, 0},
      {"adapter fails", protocol::ReadOut, FnReadOut, {}, true, S::Lost, 0},
  };
  for (const Case& c : cases) {
    // Opened anew for each row, because a lost adapter closes the port.
    ASSERT_TRUE(Internal(app.device).link().EnsureOpen()) << c.what;
    ftd.writes.clear();
    ftd.replies = {c.reply};
    ftd.readFails = c.readFails;
    const Reply reply = Internal(app.device).link().Exchange(c.command, c.value);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(reply.received, c.received) << c.what;
    // Compares only as many bytes as the row queued; the rest of the buffer is not looked at.
    EXPECT_TRUE(std::equal(c.reply.begin(), c.reply.end(), reply.bytes.begin())) << c.what;
    const CommandFrame frame = c.command.Frame(c.value);
    EXPECT_THAT(ftd.writes, ElementsAre(Bytes(frame.begin(), frame.end()))) << c.what;
    // A failed adapter is forgotten there and then; any other answer leaves it open.
    EXPECT_EQ(!app.device.PortOpen(), c.status == S::Lost) << c.what;
    ftd.readFails = false;
  }
}

TEST_F(LinkExchangeTest, TheCellReadWaitsForTheDeviceAndNothingGoesOutWithoutAnAdapter) {
  ASSERT_TRUE(Internal(app.device).link().EnsureOpen());
  ftd.replies = {{0x07, 0x07}};
  const Millis start = clock.Now();
  EXPECT_TRUE(Internal(app.device).link().Exchange(protocol::CellRead, 200).ok());
  EXPECT_GE(clock.Now() - start, protocol::CellRead.replyPause);

  // Both steps are needed: closing drops the open port, and the empty list leaves nothing to open
  // in its place.
  app.device.ClosePort();
  ftd.adapters.clear();
  ftd.writes.clear();
  EXPECT_EQ(Internal(app.device).link().Exchange(protocol::Connect).status,
            Reply::Status::NoAdapter);
  EXPECT_TRUE(ftd.writes.empty());
}

TEST(RestartTest, TheRowsAreTheAdaptersLineChanges) {
  // Bit 4+n selects CBUS n, bit n is its level.
  EXPECT_EQ((LineStep{3, false, 0}.Change()), 0x80);
  EXPECT_EQ((LineStep{3, true, 0}.Change()), 0x88);
  EXPECT_EQ((LineStep{2, false, 0}.Change()), 0x40);
  EXPECT_EQ((LineStep{2, true, 0}.Change()), 0x44);
}

}  // namespace
}  // namespace tq58::test

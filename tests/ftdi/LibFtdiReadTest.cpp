// The blocking read built on libftdi's read that returns at once.

#include <vector>

#include "FtdiFixture.h"
#include "link/Adapter.h"

namespace tq58::test {
namespace {

using LibFtdiRead = LibFtdiTest;

struct ReadCase {
  const char* name;
  std::vector<Arrival> arrivals;  // times after the read starts
  std::uint32_t count;
  std::uint32_t readMs;
  std::uint32_t received;
  Millis returnsAfter;  // the read returns at most one poll interval later
};

TEST_F(LibFtdiRead, WaitsForTheCountOrTheTimeOut) {
  const std::vector<ReadCase> cases = {
      {"all there", {{0, {1, 2, 3}}}, 3, 1500, 3, 0},
      {"rest arrives in time", {{0, {1, 2, 3}}, {400, {4, 5}}}, 5, 1500, 5, 400},
      {"byte by byte", {{10, {1}}, {20, {2}}, {30, {3}}}, 3, 1500, 3, 30},
      {"short reply", {{0, {1, 2, 3}}}, 5, 1500, 3, 1500},
      {"silence", {}, 5, 1500, 0, 1500},
      {"too late", {{1600, {1}}}, 1, 1500, 0, 1500},
      {"on the deadline", {{1500, {1}}}, 1, 1500, 1, 1500},
      {"no time-out, one look", {{1, {1}}}, 1, 0, 0, 0},
  };
  for (const ReadCase& c : cases) {
    Restart();
    std::shared_ptr<FakeChip> chip;
    const FtHandle handle = OpenFt232r(chip);
    ASSERT_EQ(ftd->SetTimeouts(handle, c.readMs, 0), FtOk);
    const Millis start = clock.Now();
    std::vector<std::uint8_t> sent;
    for (Arrival a : c.arrivals) {
      sent.insert(sent.end(), a.bytes.begin(), a.bytes.end());
      a.at += start;
      chip->arrivals.push_back(a);
    }

    std::vector<std::uint8_t> buffer(c.count);  // exact size: the sanitizer sees an overrun
    std::uint32_t received = 99;
    ASSERT_EQ(ftd->Read(handle, buffer.data(), c.count, received), FtOk) << c.name;
    const Millis elapsed = clock.Now() - start;
    EXPECT_EQ(received, c.received) << c.name;
    EXPECT_GE(elapsed, c.returnsAfter) << c.name;
    EXPECT_LE(elapsed, c.returnsAfter + LibFtdi::PollIntervalMs) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + received),
              std::vector<std::uint8_t>(sent.begin(), sent.begin() + received))
        << c.name;
  }
}

TEST_F(LibFtdiRead, BytesBeyondTheCountWaitForTheNextRead) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  chip->arrivals.push_back({clock.Now(), {1, 2, 3, 4, 5, 6, 7, 8}});
  std::uint8_t echo[3];
  std::uint8_t reply[5];
  std::uint32_t n = 0;
  ASSERT_EQ(ftd->Read(handle, echo, 3, n), FtOk);
  ASSERT_EQ(n, 3u);

  std::uint32_t rx = 0, tx = 9, events = 0;
  ASSERT_EQ(ftd->GetStatus(handle, rx, tx, events), FtOk);
  EXPECT_EQ(rx, 5u);
  EXPECT_EQ(tx, 0u);

  const Millis start = clock.Now();
  ASSERT_EQ(ftd->Read(handle, reply, 5, n), FtOk);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(clock.Now(), start);
  EXPECT_EQ(reply[0], 4);
  EXPECT_EQ(reply[4], 8);
}

TEST_F(LibFtdiRead, ATransferTimingOutCountsAsNothingYet) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  chip->timedOutReads = 3;
  chip->arrivals.push_back({clock.Now(), {7, 8}});
  std::uint8_t buffer[2];
  std::uint32_t n = 0;
  EXPECT_EQ(ftd->Read(handle, buffer, 2, n), FtOk);
  EXPECT_EQ(n, 2u);
}

TEST_F(LibFtdiRead, UnpluggingDuringAReadFailsIt) {
  std::shared_ptr<FakeChip> chip;
  const FtHandle handle = OpenFt232r(chip);
  chip->arrivals.push_back({clock.Now(), {1, 2}});
  chip->unplugAt = clock.Now() + 300;
  std::uint8_t buffer[5];
  std::uint32_t n = 0;
  EXPECT_NE(ftd->Read(handle, buffer, 5, n), FtOk);
  EXPECT_LE(clock.Now(), chip->unplugAt + LibFtdi::PollIntervalMs);
  EXPECT_EQ(ReadBytes(*ftd, handle, buffer, 5), -1);

  std::uint32_t rx = 0, tx = 0, events = 0;
  EXPECT_NE(ftd->GetStatus(handle, rx, tx, events), FtOk);
}

}  // namespace
}  // namespace tq58::test

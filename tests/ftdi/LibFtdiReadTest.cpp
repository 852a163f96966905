// The blocking read built on libftdi's read that returns at once.

#include <vector>

#include "FtdiFixture.h"
#include "tq58/Port.h"

namespace tq58::test {
namespace {

using LibFtdiRead = LibFtdiTest;

struct ReadCase {
  const char* name;
  std::vector<Arrival> arrivals;  // times after the read starts
  int count;
  int received;
  Millis returnsAfter;  // the read returns at most one poll interval later
};

TEST_F(LibFtdiRead, WaitsForTheCountOrTheTimeOut) {
  constexpr Millis timeout = AdapterReadTimeoutMs;
  const std::vector<ReadCase> cases = {
      {"all there", {{0, {1, 2, 3}}}, 3, 3, 0},
      {"rest arrives in time", {{0, {1, 2, 3}}, {400, {4, 5}}}, 5, 5, 400},
      {"byte by byte", {{10, {1}}, {20, {2}}, {30, {3}}}, 3, 3, 30},
      {"short reply", {{0, {1, 2, 3}}}, 5, 3, timeout},
      {"silence", {}, 5, 0, timeout},
      {"too late", {{timeout + 100, {1}}}, 1, 0, timeout},
      {"on the deadline", {{timeout, {1}}}, 1, 1, timeout},
      {"nothing asked, nothing waited for", {{0, {1}}}, 0, 0, 0},
  };
  for (const ReadCase& c : cases) {
    Restart();
    std::shared_ptr<FakeChip> chip;
    const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
    ASSERT_NE(port, nullptr) << c.name;
    const Millis start = clock.Now();
    std::vector<std::uint8_t> sent;
    for (Arrival a : c.arrivals) {
      sent.insert(sent.end(), a.bytes.begin(), a.bytes.end());
      a.at += start;
      chip->arrivals.push_back(a);
    }

    // Exact size: the sanitizer sees an overrun.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(c.count));
    const int received = port->Read(buffer.data(), c.count);
    const Millis elapsed = clock.Now() - start;
    ASSERT_EQ(received, c.received) << c.name;
    EXPECT_GE(elapsed, c.returnsAfter) << c.name;
    EXPECT_LE(elapsed, c.returnsAfter + LibFtdi::PollIntervalMs) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + received),
              std::vector<std::uint8_t>(sent.begin(), sent.begin() + received))
        << c.name;
  }
}

TEST_F(LibFtdiRead, BytesBeyondTheCountWaitForTheNextRead) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  chip->arrivals.push_back({clock.Now(), {1, 2, 3, 4, 5, 6, 7, 8}});
  std::uint8_t echo[3];
  std::uint8_t reply[5];
  ASSERT_EQ(port->Read(echo, 3), 3);
  EXPECT_EQ(port->Unsent(), std::optional<std::uint32_t>(0));

  const Millis start = clock.Now();
  ASSERT_EQ(port->Read(reply, 5), 5);
  EXPECT_EQ(clock.Now(), start);
  EXPECT_EQ(reply[0], 4);
  EXPECT_EQ(reply[4], 8);
}

TEST_F(LibFtdiRead, ATransferTimingOutCountsAsNothingYet) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  chip->timedOutReads = 3;
  chip->arrivals.push_back({clock.Now(), {7, 8}});
  std::uint8_t buffer[2] = {};
  EXPECT_EQ(port->Read(buffer, 2), 2);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(buffer[1], 8);
}

TEST_F(LibFtdiRead, UnpluggingDuringAReadFailsIt) {
  std::shared_ptr<FakeChip> chip;
  const std::unique_ptr<OpenPort> port = OpenFt232r(chip);
  ASSERT_NE(port, nullptr);
  chip->arrivals.push_back({clock.Now(), {1, 2}});
  chip->unplugAt = clock.Now() + 300;
  std::uint8_t buffer[5];
  EXPECT_EQ(port->Read(buffer, 5), -1);
  EXPECT_LE(clock.Now(), chip->unplugAt + LibFtdi::PollIntervalMs);
  EXPECT_EQ(port->Read(buffer, 5), -1);
  EXPECT_EQ(port->Unsent(), std::nullopt);
}

}  // namespace
}  // namespace tq58::test

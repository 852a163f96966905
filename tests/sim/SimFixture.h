#pragma once
// A simulated adapter with a TQ58 behind it, opened through the bench's port on the virtual
// clock, and the exchanges the sim tests need: restarts over the CBUS lines and raw frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "adapters/sim/SimBench.h"

namespace tq58::simtest {

using Bytes = std::vector<std::uint8_t>;

// [parameter, command, (parameter + command) mod 256].
Bytes Frame(std::uint8_t parameter, std::uint8_t command);
std::uint8_t Sum8(const Bytes& bytes, std::size_t count);
// A bootloader block frame: block number low and high, the block's bytes, their plain sum.
Bytes BlockFrame(int block, const std::uint8_t* data);
// The big-endian 16-bit value at byte `at` of a reply.
inline int Word(const Bytes& reply, int at) {
  const auto i = static_cast<std::size_t>(at);
  return reply.at(i) * 256 + reply.at(i + 1);
}

// Names the cases of a parameterised test after their `name` field.
struct ByName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

// One step of a CBUS sequence: a DriveCbus change byte, or a pause (change 0).
struct LineStep {
  std::uint8_t change = 0;
  Millis pause = 0;
};
inline const std::vector<LineStep> ConfigurationRestart = {{0x80}, {0x40},   {0, 500}, {0x88},
                                                           {0x44}, {0, 250}, {0x80}};
inline const std::vector<LineStep> OperatingRestart = {{0x80}, {0x40}, {0, 500}, {0x44}};

struct Reply {
  Bytes echo;
  Bytes reply;
};

class SimFixture : public ::testing::Test {
 protected:
  explicit SimFixture(SimAdapterConfig config = {});

  void RunLines(const std::vector<LineStep>& steps);
  // The restart sequence, then the adapter's queues emptied and 50 ms for the device.
  void Restart(const std::vector<LineStep>& steps = ConfigurationRestart);
  // Writes `out`, reads as many echo bytes, then up to replyLength reply bytes.
  Reply Exchange(const Bytes& out, int replyLength);
  Bytes Read(int count);
  // The 56-byte read-out reply (empty when it did not come whole).
  Bytes ReadOut();
  void WriteCell(int address, std::uint8_t value);

  VirtualClock clock{10000};
  SimBench bench{clock};
  SimAdapter& adapter;
  SimDevice* device;
  // Open at 2400 baud from the start.
  std::unique_ptr<OpenPort> port;
};

}  // namespace tq58::simtest

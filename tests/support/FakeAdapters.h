#pragma once
// A recording stand-in for the adapters behind the narrow port: scripted adapters, a log of
// what the link asked of them in order, and a device that echoes each write and then sends
// the next scripted reply.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tq58/Clock.h"
#include "tq58/Port.h"

namespace tq58::test {

// The adapter types the device can be behind, and one it cannot.
inline constexpr std::uint32_t FakeFt232R = 5;
inline constexpr std::uint32_t FakeFtX = 9;
inline constexpr std::uint32_t FakeOtherChip = 6;

struct FakeAdapterEntry {
  std::uint32_t type = FakeFt232R;
  std::uint32_t portId = 1;
  bool openFails = false;
};

class FakeAdapters : public AdapterPorts {
 public:
  explicit FakeAdapters(Clock& clock) : clock_(clock) {}

  std::vector<FakeAdapterEntry> adapters;
  // "List", "Open(1)" (the adapter's place among those attached), "Purge(3)", "GetStatus"
  // (a look at the transmit queue), "GetBitMode" and "SetBitMode(mode,32)" (a CBUS change),
  // "Close@t".
  std::vector<std::string> calls;
  std::vector<std::vector<std::uint8_t>> writes;
  // What the device sends after each write: by default the echo, then the next reply.
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> respond;
  std::deque<std::vector<std::uint8_t>> replies;
  bool echo = true;
  std::deque<std::uint8_t> rx;

  std::uint8_t cbusLevels = 0;
  struct LineChange {
    Millis at;
    std::uint8_t mask;  // the CBUS mode byte: the four outputs, their levels
  };
  std::vector<LineChange> bitModes;
  int txBusyPolls = 0;  // the transmit queue is seen non-empty this many times
  bool statusFails = false, writeFails = false, readFails = false, getBitModeFails = false;
  // Asked before each read: true fails that read (an adapter that dies in the middle).
  std::function<bool()> readFailsWhen;
  Millis statusFailsFrom = -1;  // the queue cannot be looked at from this time on; -1: never
  int writeShortBy = 0;
  Millis readTimeout = AdapterReadTimeoutMs;
  int purges = 0;

  // How many writes so far carried exactly these bytes.
  int CountWrites(const std::vector<std::uint8_t>& bytes) const;

  std::vector<std::uint32_t> List(int max) override;
  std::unique_ptr<OpenPort> Open(std::uint32_t portId, int baudRate) override;

 private:
  friend class FakePort;
  Clock& clock_;
};

}  // namespace tq58::test

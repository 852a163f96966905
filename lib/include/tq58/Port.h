#pragma once
// The narrow port to the adapters, all the link needs of them: the attached adapters by port
// ID, and one opened by its port ID; optionally, the adapters that arrived on the bus or left it.
// An open port writes, reads within its time-out, purges,
// reports what it has not sent yet, drives the CBUS lines, and closes its adapter when it goes.
// A backend (real adapters through libftdi1, the simulated bench) is reached only through it.
//
// Threads. Several devices may run at once, each on its own thread with its own adapter. Every
// backend therefore lets AdapterPorts' calls (List, Open, PollBusEvents, LastOpenHint) come
// from any thread at any time, also while ports of it are in use on other threads. An
// OpenPort is used by one thread at a time, its device's (it may be handed to another thread
// between calls); ports of different adapters are used side by side, and one port waiting for
// its line does not hold up another.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tq58/Clock.h"

namespace tq58 {

// The adapters an open looks among, in the backend's order.
inline constexpr int OpenAdapterCapacity = 20;
// How long a read waits for the bytes it asks for.
inline constexpr std::uint32_t AdapterReadTimeoutMs = 1500;

// How long a close waits for the transmit queue to drain. At 2400 baud a character (10 bits)
// takes 4.2 ms; the most an adapter can hold unsent is its transmit buffer, 512 bytes on the
// FT-X (the FT232R's is smaller), which leaves in 512 x 4.2 ms = 2.1 s. Without flow control
// nothing holds the line back, so a queue still not empty after 3 s will not drain (a chip
// that no longer tells the truth, a line held by a fault) and the adapter is closed anyway.
inline constexpr Millis CloseDrainLimitMs = 3000;
// How often the close looks again at a transmit queue that is not yet empty: about one
// character at 2400 baud, so the queue is seen empty at most one character late.
inline constexpr Millis CloseDrainPollMs = 5;
// The pause between the drained queue and the close.
inline constexpr Millis CloseSettlePauseMs = 150;

class OpenPort {
 public:
  virtual ~OpenPort() = default;  // closes the adapter
  // 0 when all bytes went out, -1 when the adapter failed the write, -2 when fewer went.
  virtual int Write(const std::uint8_t* bytes, int count) = 0;
  // Waits until count bytes have come or the read time-out has run out: how many came, or -1
  // when the adapter failed the read.
  virtual int Read(std::uint8_t* buffer, int count) = 0;
  // Drops what has come and what has not gone out yet.
  virtual void Purge() = 0;
  // The bytes not sent yet; nothing when the adapter failed the call.
  virtual std::optional<std::uint32_t> Unsent() = 0;
  // change: bits 4..7 select CBUS0..3, bits 0..3 their new levels; the other lines keep their
  // levels. All four lines are outputs. False when the adapter failed it.
  virtual bool DriveCbus(std::uint8_t change) = 0;
};

// An adapter of the family the device can be behind arrived on the bus, or left it.
struct BusEvent {
  enum class Kind { Arrived, Left };
  Kind kind = Kind::Arrived;
  std::uint32_t portId = 0;

  bool operator==(const BusEvent&) const = default;
};

// How often a backend without word from the bus lists the adapters to find what changed.
inline constexpr Millis BusListIntervalMs = 1000;

// What changed between two listings of the bus: those no longer listed left (in the earlier
// listing's order), then those listed anew arrived (in the later one's).
std::vector<BusEvent> BusEventsBetween(const std::vector<std::uint32_t>& before,
                                       const std::vector<std::uint32_t>& after);

class AdapterPorts {
 public:
  virtual ~AdapterPorts() = default;
  // The port IDs of the attached adapters the device can be behind (FT232R, FT-X), in the
  // backend's order, at most max of them.
  virtual std::vector<std::uint32_t> List(int max) = 0;
  // The adapter of that port ID, set up for the device's line at baudRate; nothing when it is
  // not attached or does not open.
  virtual std::unique_ptr<OpenPort> Open(std::uint32_t portId, int baudRate) = 0;
  // Why the last Open failed, in one line that names the fix; empty when the backend cannot
  // tell, or when nothing failed since the last list. With several threads, each hears of its
  // own Open and list.
  virtual std::string LastOpenHint() const { return {}; }
  // The adapters that arrived or left since the last call, in the order they did (the first
  // call: since the backend began to watch the bus, at the latest with that call). Called from
  // the client's own loop or timer, it never blocks: what the backend hears on other threads
  // waits for the next call. A backend that cannot tell reports nothing.
  virtual std::vector<BusEvent> PollBusEvents() { return {}; }
  // The wait between two looks at the bus of a loop that does nothing else meanwhile (ports
  // --follow, the station with no device running): `step` on the clock. A backend that knows
  // when its bus will change by itself (the simulated bench) waits for that instead where a
  // pause costs no time (Clock::Jumps), so that the loop does not spin.
  virtual void AwaitBus(Clock& clock, Millis step) { clock.Sleep(step); }
};

// The CBUS levels (low 4 bits) after a DriveCbus change: the lines it selects (bits 4..7) take
// its levels (bits 0..3), the others keep theirs.
constexpr std::uint8_t CbusLevelsAfter(std::uint8_t levels, std::uint8_t change) {
  auto result = static_cast<std::uint8_t>(levels & 0x0F);
  for (int k = 0; k < 4; ++k)
    if (change & (0x10 << k))
      result = static_cast<std::uint8_t>((result & ~(1 << k)) | (change & (1 << k)));
  return result;
}

// What every open port does as it goes, before it closes its adapter: it waits for its
// transmit queue to drain (at most CloseDrainLimitMs, looking every CloseDrainPollMs; an
// adapter that no longer answers is not waited for), then pauses CloseSettlePauseMs.
void DrainBeforeClose(OpenPort& port, Clock& clock);

}  // namespace tq58

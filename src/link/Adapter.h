#pragma once
// The adapter layer: the only code that calls the adapter library. Results are plain
// integers: a handle of 0 for failure, 0/-1/-2 from writes, a count or -1 from reads.

#include <cstdint>

#include "link/Clock.h"
#include "link/Ftd2xx.h"
#include "link/Port.h"

namespace tq58 {

inline constexpr int OpenAdapterCapacity = 20;
inline constexpr std::uint32_t AdapterReadTimeoutMs = 1500;

// How long the close waits for the transmit queue to drain. At 2400 baud a character (10 bits)
// takes 4.2 ms; the most an adapter can hold unsent is its transmit buffer, 512 bytes on the
// FT-X (the FT232R's is smaller), which leaves in 512 x 4.2 ms = 2.1 s. Without flow control
// nothing holds the line back, so a queue still not empty after 3 s will not drain (a chip
// that no longer tells the truth, a line held by a fault) and the adapter is closed anyway.
inline constexpr Millis CloseDrainLimitMs = 3000;
// How often the close looks again at a transmit queue that is not yet empty: about one
// character at 2400 baud, so the queue is seen empty at most one character late.
inline constexpr Millis CloseDrainPollMs = 5;

// Fills portIds with the PortIds of the attached FT232R and FT-X adapters, in the
// library's order; returns how many.
int ListAdapters(Ftd2xx& ftd, int maxCount, std::uint32_t* portIds);
FtHandle OpenAdapter(Ftd2xx& ftd, std::uint32_t portId, int baudRate);
// Waits for the transmit queue to drain (at most CloseDrainLimitMs), pauses 150 ms, closes.
FtStatus CloseAdapter(Ftd2xx& ftd, Clock& clock, FtHandle handle);
int WriteBytes(Ftd2xx& ftd, FtHandle handle, const std::uint8_t* bytes, int count);
int ReadBytes(Ftd2xx& ftd, FtHandle handle, std::uint8_t* buffer, int count);
void PurgeAdapter(Ftd2xx& ftd, FtHandle handle);
// change: bits 4..7 select CBUS0..3, bits 0..3 their new levels; the other lines keep
// the levels read back.
int SetControlLines(Ftd2xx& ftd, FtHandle handle, std::uint8_t outputMask, std::uint8_t change);

// The narrow port over a backend that speaks the adapter library's call set: the calls above,
// one open adapter a port, its close (the drain, the pause) when the port goes.
class Ftd2xxPorts : public AdapterPorts {
 public:
  Ftd2xxPorts(Ftd2xx& ftd, Clock& clock) : ftd_(ftd), clock_(clock) {}
  std::vector<std::uint32_t> List(int max) override;
  std::unique_ptr<OpenPort> Open(std::uint32_t portId, int baudRate) override;
  std::string LastOpenHint() const override { return ftd_.LastOpenHint(); }

 private:
  Ftd2xx& ftd_;
  Clock& clock_;
};

}  // namespace tq58

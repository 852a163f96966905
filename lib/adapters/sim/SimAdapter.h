#pragma once
// One simulated USB serial adapter: its line set-up, its receive buffer, its four CBUS lines
// and, behind it, one simulated TQ58 (or nothing, when the adapter is plugged in alone).
//
// Timing. Everything runs on the Clock. Bytes the host writes go on the wire at the moment of
// the write; Write() returns once they have all gone out (n/240 s later, or later still when
// the device's characters were ahead of them on the wire), so the transmit queue reads 0 after
// every write. Read() of n bytes returns when the n-th byte has arrived, or when the read
// time-out (1500 ms unless set otherwise; 0 returns at once) runs out, with what has arrived.
// Purge drops what has arrived and what the device has still queued for the host (receive),
// and the host's unsent bytes (transmit).
//
// Line set-up. The adapter starts at 9600 baud, 8N1. The device understands the line only at
// 2400 baud, 8 data bits, 1 stop bit, no parity; otherwise it hears noise and keeps quiet.
//
// CBUS. In CBUS bit-bang mode (SimCbusBitBang) the high nibble of the mask makes lines outputs
// and the low nibble gives their levels; lines that are not outputs read high (the chip's
// pull-ups), also after a reset of the bit mode (0x00). Other bit modes are refused. The
// device sees the levels the lines actually have.
//
// Opening. An adapter is open to one opening at a time; each opening has a number of its own,
// and a call made for an opening that is not the adapter's (closed since, or from before a
// re-plug) fails and changes nothing (SimBench.h).
//
// Unplugging powers the device off; every call but Close then fails. Plugging back in powers
// the device on in its operating mode and leaves the adapter closed. An unplug set for a
// moment on the Clock happens at the first call at or after that moment (nothing runs between
// calls): a call that began earlier ends as if the adapter were still there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tq58/Clock.h"
#include "adapters/sim/SimDevice.h"
#include "adapters/sim/SimLine.h"
#include "adapters/sim/SimLog.h"
#include "adapters/sim/SimTime.h"

namespace tq58 {

// The chip of an adapter: the device is behind an FT232R or an FT-X; the bench lists no other.
enum class SimChip { Ft232R, FtX, Other };

struct SimAdapterConfig {
  SimChip chip = SimChip::Ft232R;
  std::uint32_t portId = 1;
  bool withDevice = true;
  // Plugged in from the start; otherwise it waits, device off, for a plug time (PlugAt).
  bool plugged = true;
  SimDeviceConfig device;
};

// The adapter was plugged in (true) or pulled out (false) at this moment of the Clock; one
// that happened at a set time carries that time, even when a later call brought it about.
struct SimPlugChange {
  Millis at = 0;
  bool plugged = false;
};

// How the adapter drives the line. The device understands 2400 baud, 8N1 only.
struct SimLineSetup {
  std::uint32_t baud = 9600;
  int dataBits = 8;
  int stopBits = 1;
  bool parity = false;
  bool flowControl = false;
};

// The bit mode that drives the CBUS lines.
inline constexpr std::uint8_t SimCbusBitBang = 0x20;

// What has arrived and what has not gone out yet.
struct SimQueues {
  std::uint32_t received = 0;
  std::uint32_t unsent = 0;
};

struct SimLineChange {
  LineTime at = 0;
  std::uint8_t levels = 0;  // CBUS0..3 as they then were
};

class SimAdapter {
 public:
  SimAdapter(Clock& clock, SimAdapterConfig config);
  SimAdapter(const SimAdapter&) = delete;
  SimAdapter& operator=(const SimAdapter&) = delete;

  const SimAdapterConfig& Config() const { return config_; }
  // The device behind the adapter; nullptr when there is none.
  SimDevice* Device() { return device_.get(); }
  bool Plugged() const { return plugged_; }
  // The number of the opening that holds the adapter; 0 while it is closed.
  std::uint32_t Opening() const { return opening_; }
  bool IsOpen() const { return opening_ != 0; }

  // --- the adapter's calls; an open port of SimBench checks its opening first. Each returns
  // false, or nothing, when the adapter fails it.

  // A new opening's number; 0 when the adapter is unplugged or open already. The read
  // time-out starts at 1500 ms.
  std::uint32_t Open();
  void Close();
  bool SetLine(const SimLineSetup& setup);
  bool SetReadTimeout(std::uint32_t ms);
  std::optional<SimQueues> Queues();
  // How many bytes went out: all of them, or none when the adapter fails the write.
  std::optional<std::uint32_t> Write(const std::uint8_t* data, std::uint32_t count);
  // How many bytes came, at most count.
  std::optional<std::uint32_t> Read(std::uint8_t* buffer, std::uint32_t count);
  // Drops what has come and what has not gone out (both queues).
  bool Purge();
  // The levels of CBUS0..3 in the low four bits.
  std::optional<std::uint8_t> CbusLevels();
  bool SetBitMode(std::uint8_t mask, std::uint8_t mode);

  // --- records
  // Every character on the wire, both ways, with the moment it had arrived.
  const SimLog<SimWireByte>& Wire() const { return line_.Log(); }
  std::vector<SimWireByte> BytesToDevice() const;
  // Every change of the CBUS levels, from the first call that changed them.
  const SimLog<SimLineChange>& LineChanges() const { return lineChanges_; }
  std::uint8_t Levels() const;
  const SimLineSetup& LineSetup() const { return setup_; }
  std::uint32_t ReadTimeoutMs() const { return readTimeoutMs_; }
  int Writes() const { return writes_; }

  // --- faults
  void Unplug();
  // The adapter is pulled out just before the n-th write from now (1: the next one).
  void UnplugOnWrite(int n) { unplugCountdown_ = n; }
  // The adapter is pulled out at the first call at or after time t of the Clock.
  void UnplugAt(Millis t) { unplugAt_ = t; }
  void UnplugAfter(Millis ms) { UnplugAt(clock_.Now() + ms); }
  std::optional<Millis> UnplugTime() const { return unplugAt_; }
  // Pulls the adapter out if its unplug time has come, and plugs it back in if one of its
  // plug times has, the earlier first; every call does this first. Replug clears both the
  // unplug time and the write countdown; a plug time clears the countdown and keeps an unplug
  // time still to come.
  void CheckUnplugTime();
  void Replug();
  // The adapter is plugged back in at the first call at or after time t, if it is out then. An
  // adapter holds any number of plug times.
  void PlugAt(Millis t);
  // The earliest time set for a plug, an unplug or a swap; nothing when none is set.
  std::optional<Millis> NextPlugTime() const;
  // Every plug and unplug since the last call, in the order they happened.
  std::vector<SimPlugChange> TakePlugChanges();
  // A line that never stops: ms after a close of the adapter that ends an opening, unless it
  // is opened again before then (an update reopens it), the device is taken away and a new
  // one plugged in (an unplug and a plug at that moment): a device as from the factory, its
  // ID from nextId.
  // The swap happens in CheckSwapTime only, which the bench's look at the bus calls: the
  // threads of a program have timelines of their own, and another thread's later time must not
  // take the device away from the one still working with it.
  void SwapAfterClose(Millis ms, std::function<std::uint16_t()> nextId);
  // CheckUnplugTime, then the swap when its time has come.
  void CheckSwapTime();

  // Brings wire and device up to the present moment.
  void Sync();

 private:
  LineTime Now() const { return MsToLine(clock_.Now()); }
  void SleepUntilLine(LineTime t);
  void ApplyLines();
  void ApplyLineSetup();
  void PullOut(Millis at);
  void PlugIn(Millis at);
  void Swap(Millis at);

  Clock& clock_;
  SimAdapterConfig config_;
  std::unique_ptr<SimDevice> device_;
  SimLine line_;
  bool plugged_ = true;
  std::uint32_t opening_ = 0;
  std::uint32_t lastOpening_ = 0;
  SimLineSetup setup_;
  std::uint32_t readTimeoutMs_ = 1500;
  std::uint8_t outputs_ = 0, levels_ = 0, seenLevels_ = 0x0F;
  int unplugCountdown_ = 0;
  std::optional<Millis> unplugAt_;
  std::vector<Millis> plugTimes_;  // in time order
  std::vector<SimPlugChange> plugChanges_;
  std::optional<Millis> swapDelay_, swapAt_;
  std::function<std::uint16_t()> nextId_;
  int writes_ = 0;
  bool syncing_ = false;
  SimLog<SimLineChange> lineChanges_;
};

}  // namespace tq58

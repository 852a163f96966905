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
// CBUS. In CBUS bit-bang mode (0x20) the high nibble of the mask makes lines outputs and the
// low nibble gives their levels; lines that are not outputs read high (the chip's pull-ups),
// also after a reset of the bit mode (0x00). Other bit modes are refused. The device sees the
// levels the lines actually have.
//
// Unplugging powers the device off; every call but Close then fails with FtIoError. Plugging
// back in powers the device on in its operating mode; handles from before are gone. An unplug
// set for a moment on the Clock happens at the first call at or after that moment (nothing
// runs between calls): a call that began earlier ends as if the adapter were still there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/Ftd2xx.h"
#include "sim/SimDevice.h"
#include "sim/SimLine.h"
#include "sim/SimLog.h"
#include "sim/SimTime.h"

namespace tq58 {

struct SimAdapterConfig {
  std::uint32_t type = FtDeviceFt232R;
  std::uint32_t portId = 1;
  std::string serialNumber = "TQ58SIM1";
  std::string description = "FT232R USB UART";
  bool withDevice = true;
  SimDeviceConfig device;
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
  FtHandle Handle() const { return handle_; }
  bool Plugged() const { return plugged_; }

  // --- the adapter calls (SimFtd2xx checks the handle first)
  FtStatus Open(FtHandle handle);
  FtStatus Close();
  FtStatus SetBaudRate(std::uint32_t baud);
  FtStatus SetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                  std::uint8_t parity);
  FtStatus SetFlowControl(std::uint16_t flow);
  FtStatus SetTimeouts(std::uint32_t readMs);
  FtStatus GetStatus(std::uint32_t& rxQueue, std::uint32_t& txQueue);
  FtStatus Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written);
  FtStatus Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& received);
  FtStatus Purge(std::uint32_t mask);
  FtStatus GetBitMode(std::uint8_t& levels);
  FtStatus SetBitMode(std::uint8_t mask, std::uint8_t mode);

  // --- records
  // Every character on the wire, both ways, with the moment it had arrived.
  const SimLog<SimWireByte>& Wire() const { return line_.Log(); }
  std::vector<SimWireByte> BytesToDevice() const;
  // Every change of the CBUS levels, from the first call that changed them.
  const SimLog<SimLineChange>& LineChanges() const { return lineChanges_; }
  std::uint8_t Levels() const;
  std::uint32_t BaudRate() const { return baud_; }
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
  // Pulls the adapter out if its unplug time has come; every call does this first. Plugging
  // back in clears both the unplug time and the write countdown.
  void CheckUnplugTime();
  void Replug();

  // Brings wire and device up to the present moment.
  void Sync();

 private:
  LineTime Now() const { return MsToLine(clock_.Now()); }
  void SleepUntilLine(LineTime t);
  void ApplyLines();
  void ApplyLineSetup();

  Clock& clock_;
  SimAdapterConfig config_;
  std::unique_ptr<SimDevice> device_;
  SimLine line_;
  bool plugged_ = true;
  FtHandle handle_ = 0;
  std::uint32_t baud_ = 9600;
  std::uint8_t wordLength_ = 8, stopBits_ = 0, parity_ = 0;
  std::uint16_t flow_ = 0;
  std::uint32_t readTimeoutMs_ = 1500;
  std::uint8_t outputs_ = 0, levels_ = 0, seenLevels_ = 0x0F;
  int unplugCountdown_ = 0;
  std::optional<Millis> unplugAt_;
  int writes_ = 0;
  bool syncing_ = false;
  SimLog<SimLineChange> lineChanges_;
};

}  // namespace tq58

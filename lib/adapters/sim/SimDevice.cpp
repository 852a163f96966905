/*
 * Sets the device's mode from power and control lines, and hands each arriving byte to the
 * handling of that mode. Mode changes pass through EnterMode, which logs them; Restart adds the
 * boot delay, drops a partial frame and starts the sensor.
 */
#include "adapters/sim/SimDevice.h"

#include <utility>

namespace tq58 {

namespace {
constexpr std::uint8_t Cbus2 = 0x04;
constexpr std::uint8_t Cbus3 = 0x08;
}  // namespace

SimDevice::SimDevice(SimDeviceConfig config)
    : config_(config),
      cells_(config.id, config.updateCounter),
      sensor_(cells_, config.noiseSeed, config.noiseAmplitude),
      bootloader_(image_),
      firmwareVersion_(config.firmwareVersion) {}

void SimDevice::PowerOn(LineTime at) {
  powered_ = true;
  // The supply comes with the adapter; its lines start as inputs, which read high.
  lines_ = 0x0F;
  // CBUS3 reads high here, yet the device starts operating: that line is looked at only when CBUS2
  // rises.
  Restart(SimMode::Operating, at);
}

void SimDevice::PowerOff(LineTime at) {
  AdvanceTo(at);
  powered_ = false;
  EnterMode(SimMode::Reset, at);
  sensor_.Stop();
}

void SimDevice::SetControlLines(std::uint8_t levels, LineTime at) {
  AdvanceTo(at);
  const std::uint8_t before = lines_;
  lines_ = static_cast<std::uint8_t>(levels & 0x0F);
  if (!powered_) return;
  const bool wasHigh = (before & Cbus2) != 0, isHigh = (lines_ & Cbus2) != 0;
  // Only edges of CBUS2 act: from 0x08, levels 0x0C restart into configuration; changing CBUS3
  // alone does nothing.
  if (wasHigh && !isHigh) {
    EnterMode(SimMode::Reset, at);
    sensor_.Stop();
  } else if (!wasHigh && isHigh) {
    Restart((lines_ & Cbus3) != 0 ? SimMode::Configuration : SimMode::Operating, at);
  }
}

void SimDevice::Restart(SimMode mode, LineTime at) {
  EnterMode(mode, at);
  listensFrom_ = at + SimBootTime;
  collector_.Clear();
  sensor_.Start(at);
}

void SimDevice::EnterMode(SimMode mode, LineTime at) {
  mode_ = mode;
  modes_.Add({at, mode});
}

void SimDevice::AdvanceTo(LineTime t) {
  sensor_.AdvanceTo(t);
}

std::vector<SimTimedByte> SimDevice::Receive(std::uint8_t byte, LineTime at) {
  AdvanceTo(at);
  Output out;
  // Bytes arriving during the boot time are lost without an echo.
  if (at < listensFrom_) return out;
  if (mode_ == SimMode::Configuration) {
    out.push_back({at, byte});
    const auto& bytes = collector_.Push(byte, at);
    if (bytes.size() == 3) {
      // The copy is needed because `bytes` refers to the collector's own buffer, which Clear
      // empties.
      const std::vector<std::uint8_t> frame = bytes;
      collector_.Clear();
      HandleFrame(frame, at, out);
    }
  } else if (mode_ == SimMode::Bootloader) {
    out.push_back({at, byte});
    HandleBootByte(byte, at, out);
  }
  // Silence removes the echo and reply only after the byte has been handled, so its effects
  // remain.
  if (faults_.silent) out.clear();
  return out;
}

void SimDevice::StoreCell(int address, std::uint8_t value) {
  if (!faults_.RefusesWrite(address)) cells_.Set(address, value);
}

void SimDevice::StickCell(int address, std::uint8_t value) {
  Present();
  // Written directly, as StoreCell would refuse a cell that is already stuck.
  cells_.Set(address, value);
  faults_.StickCell(address);
}

void SimDevice::Reply(std::vector<std::uint8_t> bytes, LineTime ready, Output& out) {
  faults_.ShapeReply(bytes);
  for (const std::uint8_t b : bytes) out.push_back({ready, b});
}

}  // namespace tq58

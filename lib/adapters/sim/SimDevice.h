#pragma once
// The simulated TQ58: the project's own model of the device behind the adapter, good enough to
// run the whole program against it.
//
// Modes. A rising edge on CBUS2 restarts the device; CBUS3 high at that moment starts it in its
// configuration mode, low in its operating mode. While CBUS2 is low the device is held in reset.
// Before any restart (from power-on, which its SimAdapter gives it when created or plugged in) it
// runs in its operating mode, where it answers no frame and echoes nothing. After a restart it
// needs 20 ms before it hears its line.
//
// Configuration mode. The device echoes every byte as it arrives and parses the stream into
// 3-byte frames [parameter, command, checksum]; a pause of more than 50 ms inside a frame starts
// it afresh (SimCollector.h). A frame whose checksum is not (parameter + command) mod 256 is
// ignored after its echo. Command 0x00..0xFD stores the parameter in that cell (no reply);
// 0xFE answers the cell whose address is the parameter with its value twice; 0xFF runs the
// function named by the parameter, answering after a few ms of processing:
//   F0  connect: 0x58 (model), ID high, ID low, firmware version, checksum
//   02  version: firmware version (13), ID high, ID low, required tool version (13), checksum
// The firmware version is the configuration's until an update brings an image with a version
// record (SimVersionRecordAddress); from then on it is that record's.
//   DD  read-out: the 56-byte ReadOutReply (setup cells 0..31, live values, versions, checksum)
//   C1..C6  calibration (see SimCalibration.h), acknowledged with the function code
//   58  answers 0x58 and switches to the bootloader (see SimBootloader.h)
// Any other function is ignored after its echo.
//
// Bootloader. Echoes every byte; answers the handshake with SimBootAck, each block frame
// with 0x00 (written) or 0xFF (faulty). After the end frame it keeps the image, counts the
// update counter in cell 255 up by one, takes the image's version record when it has one
// (SimVersionRecordAddress) and restarts in its operating mode.
//
// Measurement and switching: SimSignal.h and SimSwitching.h. The cells (SimCells.h) keep their
// values over restarts; the reference, windows and counters do not.
//
// Time. The device lives on line time (SimTime.h). Receive() hands back what the device sends
// in answer, each byte with the moment it is ready to go on the wire; the line (SimLine.h)
// decides when it arrives.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "adapters/sim/SimBootloader.h"
#include "adapters/sim/SimCells.h"
#include "adapters/sim/SimDeviceFaults.h"
#include "adapters/sim/SimLog.h"
#include "adapters/sim/SimSensor.h"
#include "adapters/sim/SimTime.h"

namespace tq58 {

enum class SimMode { Reset, Operating, Configuration, Bootloader };

struct SimDeviceConfig {
  std::uint16_t id = 0x1234;
  std::uint8_t firmwareVersion = 13;
  std::uint8_t requiredToolVersion = 13;
  std::uint8_t updateCounter = 0;
  std::uint32_t noiseSeed = 1;
  int noiseAmplitude = 2;  // counts, before averaging
};

struct SimTimedByte {
  LineTime ready = 0;
  std::uint8_t value = 0;
};

// Processing times between a complete frame and the device's answer.
inline constexpr LineTime SimReplyDelay = MsToLine(3);
inline constexpr LineTime SimCalibrationDelay = MsToLine(25);
inline constexpr LineTime SimBlockDelay = MsToLine(10);
inline constexpr LineTime SimBootTime = MsToLine(20);

inline constexpr std::uint8_t SimModelByte = 0x58;
inline constexpr int SimReadOutSize = 56;

struct SimFrameRecord {
  LineTime at = 0;  // when its last byte arrived
  std::array<std::uint8_t, 3> bytes{};
  bool checksumOk = false;
};
// Every change of mode: power-on, reset held (CBUS2 low), restart, bootloader entered.
struct SimModeChange {
  LineTime at = 0;
  SimMode mode = SimMode::Operating;
};
struct SimBlockRecord {
  LineTime at = 0;
  int block = 0;
  std::uint8_t answer = 0;
};

class SimDevice {
 public:
  explicit SimDevice(SimDeviceConfig config = {});
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  // --- the wire side, driven by the simulated adapter
  void PowerOn(LineTime at);
  void PowerOff(LineTime at);
  // The levels of CBUS0..3 (low nibble) from time `at` on.
  void SetControlLines(std::uint8_t levels, LineTime at);
  // A byte has arrived at `at`; returns what the device sends in answer (echo and reply).
  std::vector<SimTimedByte> Receive(std::uint8_t byte, LineTime at);
  // Lets the measurement run up to t.
  void AdvanceTo(LineTime t);

  // Called before anything a test reads or arranges below, so that it happens at the present
  // moment: the adapter brings its wire and the device up to its clock there.
  void SetPresent(std::function<void()> present) { present_ = std::move(present); }

  // --- what a test may look at or arrange
  SimMode Mode() const {
    Present();
    return mode_;
  }
  std::uint8_t Cell(int address) const {
    Present();
    return cells_.Get(address);
  }
  void SetCell(int address, std::uint8_t value) {
    Present();
    cells_.Set(address, value);
  }
  std::uint16_t Id() const {
    Present();
    return cells_.Id();
  }
  std::uint8_t UpdateCounter() const { return Cell(simcell::UpdateCounter); }
  SimLiveValues Live() const {
    Present();
    return sensor_.Live();
  }
  // The object in front of the sensor leaves this percentage of the free level (default 100).
  void SetSignalPercent(int percent) {
    Present();
    sensor_.SetSignalPercent(percent);
  }
  // The application area (14848 bytes) as the bootloader last left it: erased to 0xFF at the
  // handshake, then block by block. Empty before the first update.
  const std::vector<std::uint8_t>& FirmwareImage() const { return image_; }
  const SimDeviceConfig& Config() const { return config_; }
  // The version the device reports: the configuration's, or the last update's record.
  std::uint8_t FirmwareVersion() const { return firmwareVersion_; }

  const SimLog<SimFrameRecord>& Frames() const { return frames_; }
  const SimLog<SimModeChange>& ModeChanges() const { return modes_; }
  const SimLog<SimBlockRecord>& Blocks() const { return blocks_; }

  // --- faults
  SimDeviceFaults& Faults() { return faults_; }
  // The cell holds `value` and ignores every write from now on.
  void StickCell(int address, std::uint8_t value);

 private:
  using Output = std::vector<SimTimedByte>;

  void Present() const {
    if (present_) present_();
  }

  void Restart(SimMode mode, LineTime at);
  void EnterMode(SimMode mode, LineTime at);
  void HandleFrame(const std::vector<std::uint8_t>& frame, LineTime at, Output& out);
  void RunFunction(std::uint8_t function, LineTime at, Output& out);
  void HandleBootByte(std::uint8_t byte, LineTime at, Output& out);
  void AnswerBlock(const SimBootEvent& event, LineTime at, Output& out);
  void StoreCell(int address, std::uint8_t value);
  void Reply(std::vector<std::uint8_t> bytes, LineTime ready, Output& out);

  std::vector<std::uint8_t> ConnectReply(std::uint8_t function, LineTime at);
  std::vector<std::uint8_t> VersionReply(std::uint8_t function, LineTime at);
  std::vector<std::uint8_t> ReadOutReply(std::uint8_t function, LineTime at);
  std::vector<std::uint8_t> Calibrate(std::uint8_t function, LineTime at);
  std::vector<std::uint8_t> EnterBootloader(std::uint8_t function, LineTime at);

  std::function<void()> present_;
  SimDeviceConfig config_;
  SimCells cells_;
  SimSensor sensor_;
  SimDeviceFaults faults_;
  std::vector<std::uint8_t> image_;
  SimBootloader bootloader_;
  std::uint8_t firmwareVersion_;
  SimCollector collector_;
  SimMode mode_ = SimMode::Reset;
  bool powered_ = false;
  std::uint8_t lines_ = 0x0F;
  LineTime listensFrom_ = 0;

  SimLog<SimFrameRecord> frames_;
  SimLog<SimModeChange> modes_;
  SimLog<SimBlockRecord> blocks_;
};

}  // namespace tq58

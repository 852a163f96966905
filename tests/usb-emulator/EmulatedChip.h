#pragma once
// An FT232R (or FT-X) as the USB host sees it: its descriptors, the vendor requests on endpoint
// 0, the bulk endpoints 0x02 (to the line) and 0x81 (from the line, every packet led by the two
// status bytes), its latency timer, modem and line status (TEMT), its EEPROM with the CBUS
// functions, and behind its serial line and its CBUS lines the simulated TQ58 (lib/adapters/sim/).
//
// Time. The chip lives on an EmulatorClock: real time plus an offset that only grows. A bulk IN
// request that finds nothing to send lets the latency timer run out by moving the clock forward
// instead of waiting, so the host sees what a chip polled at that pace would send, and the line
// runs at its own byte times (2400 baud: 1/240 s a character) on that clock.
//
// Not thread-safe: the emulator (UsbEmulator) calls it under its lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tq58/Clock.h"
#include "adapters/sim/SimDevice.h"
#include "adapters/sim/SimLine.h"

namespace tq58::usbemu {

// Real time plus an offset that moves forward where the chip would have waited.
class EmulatorClock final : public Clock {
 public:
  Millis Now() const override;
  // Moves the offset so that Now() >= t; never sleeps.
  void SleepUntil(Millis t) override;

 private:
  std::atomic<Millis> offset_{0};
};

enum class ChipKind { Ft232R, FtX };

// What the EEPROM holds.
enum class EepromState { Programmed, Blank, BadChecksum };

// The chip's own codes for a CBUS function: FT232R (ftdi_cbus_func) and FT-X (ftdi_cbusx_func).
inline constexpr std::uint8_t Ft232rCbusTxden = 0x00;
inline constexpr std::uint8_t Ft232rCbusPwren = 0x01;
inline constexpr std::uint8_t Ft232rCbusRxLed = 0x02;
inline constexpr std::uint8_t Ft232rCbusTxLed = 0x03;
inline constexpr std::uint8_t Ft232rCbusSleep = 0x05;
inline constexpr std::uint8_t Ft232rCbusIoMode = 0x0A;
inline constexpr std::uint8_t FtXCbusTxLed = 0x01;
inline constexpr std::uint8_t FtXCbusRxLed = 0x02;
inline constexpr std::uint8_t FtXCbusSleep = 0x05;
inline constexpr std::uint8_t FtXCbusIoMode = 0x08;
inline constexpr std::uint8_t FtXCbusTxden = 0x09;

struct ChipConfig {
  ChipKind kind = ChipKind::Ft232R;
  // Nothing: the device descriptor names no serial string.
  std::optional<std::string> serial = "TQ58USB1";
  std::string manufacturer = "FTDI";
  std::string product = "FT232R USB UART";
  EepromState eeprom = EepromState::Programmed;
  // CBUS0..3 as the EEPROM sets them, in the chip's codes; all I/O mode unless told otherwise.
  std::optional<std::array<std::uint8_t, 4>> cbus;
  bool withDevice = true;
  SimDeviceConfig device;
};

// The 8 bytes of a control request.
struct ControlSetup {
  std::uint8_t requestType = 0;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::uint16_t length = 0;
};

// FTDI's vendor requests as they arrive on endpoint 0.
struct VendorRequest {
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
};

inline constexpr std::uint8_t VendorReset = 0x00;
inline constexpr std::uint8_t VendorModemCtrl = 0x01;
inline constexpr std::uint8_t VendorFlowCtrl = 0x02;
inline constexpr std::uint8_t VendorBaudRate = 0x03;
inline constexpr std::uint8_t VendorData = 0x04;
inline constexpr std::uint8_t VendorPollModemStatus = 0x05;
inline constexpr std::uint8_t VendorEventChar = 0x06;
inline constexpr std::uint8_t VendorErrorChar = 0x07;
inline constexpr std::uint8_t VendorSetLatency = 0x09;
inline constexpr std::uint8_t VendorGetLatency = 0x0A;
inline constexpr std::uint8_t VendorSetBitmode = 0x0B;
inline constexpr std::uint8_t VendorReadPins = 0x0C;
inline constexpr std::uint8_t VendorReadEeprom = 0x90;

inline constexpr std::uint8_t EndpointIn = 0x81;
inline constexpr std::uint8_t EndpointOut = 0x02;
inline constexpr int PacketSize = 64;

// A bulk or control transfer's outcome: a length, or a negative errno (-EPIPE: stalled).
using TransferResult = int;

class EmulatedChip {
 public:
  EmulatedChip(EmulatorClock& clock, ChipConfig config);
  EmulatedChip(const EmulatedChip&) = delete;
  EmulatedChip& operator=(const EmulatedChip&) = delete;

  const ChipConfig& Config() const { return config_; }
  // The sysfs "descriptors": device descriptor, then the configuration with its interface and
  // both bulk endpoints.
  std::vector<std::uint8_t> Descriptors() const;
  std::uint16_t ProductId() const;

  // Power: plugging in powers chip and device up as from new (line at 9600 baud, latency 16 ms,
  // no bit mode, the EEPROM's CBUS functions); pulling out powers the device off.
  void PowerOn();
  void PowerOff();

  // A control request; `data` holds wLength bytes (what the host sends, or room for the
  // answer). The answer's length, or -EPIPE for a request the chip does not know.
  TransferResult Control(const ControlSetup& setup, std::uint8_t* data);
  // The host's bytes for the line: all taken (the chip holds what its transmit buffer cannot,
  // which the clock lets drain).
  TransferResult BulkOut(const std::uint8_t* data, int length);
  // What the chip sends in answer to one IN request of `capacity` bytes: packets of at most 64
  // bytes, each beginning with the two status bytes, the last one short.
  TransferResult BulkIn(std::uint8_t* buffer, int capacity);

  // --- what a test looks at
  SimDevice* Device() { return device_.get(); }
  const std::vector<VendorRequest>& Requests() const { return requests_; }
  std::uint32_t Baud() const { return baud_; }
  std::uint16_t DataSetting() const { return data_; }
  std::uint16_t Flow() const { return flow_; }
  std::uint8_t Latency() const { return latency_; }
  std::uint8_t BitMode() const { return bitMode_; }
  // CBUS0..3 as the device sees them.
  std::uint8_t CbusLevels() const;
  // Bytes the host sent that have gone on the line.
  std::vector<std::uint8_t> SentToDevice() const;
  int InRequests() const { return inRequests_; }
  // How often the host has read the serial number: once for each adapter in each bus scan.
  int SerialReads() const { return serialReads_; }

  // --- faults
  // A bulk endpoint (EndpointIn, EndpointOut) stalls: its requests fail (-EPIPE) and GET_STATUS
  // shows its halt until the host clears it (ClearHalt, from USBDEVFS_CLEAR_HALT).
  void Stall(std::uint8_t endpoint);
  bool Stalled(std::uint8_t endpoint) const;
  void ClearHalt(std::uint8_t endpoint);
  int HaltsCleared() const { return haltsCleared_; }
  // Every further IN packet carries at most this many data bytes (1..62).
  void LimitPacketData(int bytes) { packetData_ = bytes; }

  // Brings the line and the device up to the clock.
  void Sync();

 private:
  LineTime Now() const;
  TransferResult Vendor(const ControlSetup& setup, std::uint8_t* data);
  TransferResult Standard(const ControlSetup& setup, std::uint8_t* data);
  std::vector<std::uint8_t> StringDescriptor(int index) const;
  std::uint8_t IoModePins() const;
  void ApplyLine();
  void ApplyCbus();
  std::array<std::uint8_t, 2> Status();
  std::array<std::uint8_t, 4> CbusFunctions() const;
  void BuildEeprom();

  EmulatorClock& clock_;
  ChipConfig config_;
  std::unique_ptr<SimDevice> device_;
  SimLine line_;
  std::vector<std::uint8_t> eeprom_;
  std::vector<VendorRequest> requests_;
  bool syncing_ = false;
  std::uint32_t baud_ = 9600;
  std::uint16_t data_ = 0x0008;  // 8N1
  std::uint16_t flow_ = 0;
  std::uint8_t latency_ = 16;
  std::uint8_t bitMode_ = 0;
  std::uint8_t outputs_ = 0, levels_ = 0, seenLevels_ = 0x0F;
  // The CBUS functions the chip took from its EEPROM at power-on.
  std::array<std::uint8_t, 4> cbusAtPowerOn_{};
  int packetData_ = PacketSize - 2;
  int inRequests_ = 0;
  int serialReads_ = 0;
  bool inStalled_ = false, outStalled_ = false;
  int haltsCleared_ = 0;
};

// The baud rate a divisor encodes (wValue, wIndex of the request) on the FT232R and FT-X.
std::uint32_t BaudFromDivisor(std::uint16_t value, std::uint16_t index);

}  // namespace tq58::usbemu

// LibFtdi: the device list, opening and closing, and the line set-up.
// Reading, writing and the control lines are in LibFtdiIo.cpp.

#include "link/libftdi/LibFtdi.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <tuple>

#include "link/libftdi/AdapterDiagnosis.h"
#include "link/libftdi/DeviceIdentity.h"
#include "link/libftdi/LibUsbBackend.h"
#include "link/libftdi/UsbTimeouts.h"

namespace tq58 {

LibFtdi::LibFtdi(Clock& clock) : LibFtdi(clock, MakeLibUsbBackend(), &std::cerr) {}

LibFtdi::LibFtdi(Clock& clock, std::unique_ptr<UsbBackend> backend, std::ostream* diagnostics)
    : clock_(clock), backend_(std::move(backend)), diagnostics_(diagnostics) {}

LibFtdi::~LibFtdi() {
  for (auto& [handle, port] : open_) port.usb->Close();
}

LibFtdi::OpenPort* LibFtdi::Find(FtHandle handle) {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

FtStatus LibFtdi::CreateDeviceInfoList(std::uint32_t& count) {
  count = 0;
  listed_.clear();
  lastOpenHint_.clear();
  std::vector<UsbDeviceInfo> devices;
  if (backend_->Enumerate(devices) < 0) return FtOtherError;
  // The bus reports in no fixed order; the port path gives one that holds between runs.
  std::sort(devices.begin(), devices.end(), [](const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
    return std::tie(a.bus, a.ports) < std::tie(b.bus, b.ports);
  });
  for (UsbDeviceInfo& usb : devices) {
    const std::uint32_t type = DeviceTypeFor(usb.bcdDevice);
    const std::uint32_t portId = PortIdFor(usb);
    listed_.push_back({std::move(usb), type, portId});
  }
  count = static_cast<std::uint32_t>(listed_.size());
  return FtOk;
}

FtStatus LibFtdi::GetDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) {
  if (index >= listed_.size()) return FtDeviceNotFound;
  const Listed& device = listed_[index];
  detail = FtDeviceDetail{};
  detail.type = device.type;
  detail.id = static_cast<std::uint32_t>(device.usb.vendor) << 16 | device.usb.product;
  detail.locId = LocIdFor(device.usb.bus, device.usb.ports);
  detail.serialNumber = device.usb.serial.value_or("");
  detail.description = device.usb.description;
  return FtOk;
}

FtStatus LibFtdi::GetPortId(std::uint32_t index, std::uint32_t& portId) {
  if (index >= listed_.size()) return FtDeviceNotFound;
  portId = listed_[index].portId;
  return FtOk;
}

void LibFtdi::ReportOpenFailure(const std::string& hint) {
  lastOpenHint_ = hint;
  if (diagnostics_) *diagnostics_ << "tq58: " << hint << '\n';
}

FtStatus LibFtdi::Open(std::uint32_t index, FtHandle& handle) {
  handle = 0;
  lastOpenHint_.clear();
  if (index >= listed_.size()) return FtDeviceNotFound;
  const Listed& device = listed_[index];
  UsbOpenResult opened = backend_->Open(device.usb);
  if (!opened.port) {
    // Only a failure looks further (sysfs, the other programs' open files).
    ReportOpenFailure(
        OpenFailureFinding(*backend_, device.usb, opened, backend_->Use(device.usb)).Line());
    return FtDeviceNotOpened;
  }
  if (const int latency = opened.port->SetLatencyTimer(LatencyMs); latency < 0) {
    ReportOpenFailure(LatencyRefusedFinding(device.usb, latency).Line());
    opened.port->Close();
    return FtDeviceNotOpened;
  }
  OpenPort port;
  port.usb = std::move(opened.port);
  ApplyUsbTimeouts(port, 0);
  handle = nextHandle_++;
  open_.emplace(handle, std::move(port));
  return FtOk;
}

FtStatus LibFtdi::Close(FtHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return FtInvalidHandle;
  const int result = it->second.usb->Close();
  open_.erase(it);
  return result < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdi::SetBaudRate(FtHandle handle, std::uint32_t baud) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  if (baud == 0 || baud > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
    return FtOtherError;
  // libftdi multiplies the rate by 4 whenever a bit mode is on, CBUS bit-bang included, which
  // would put the serial line at 9600 instead of 2400. The UART's divisor is the same in every
  // mode, so the rate is set as without a bit mode and libftdi's flag put back afterwards.
  const bool bitbang = port->usb->BitbangEnabled();
  port->usb->SetBitbangEnabled(false);
  const int result = port->usb->SetBaudrate(static_cast<int>(baud));
  port->usb->SetBitbangEnabled(bitbang);
  if (result < 0) return FtIoError;
  port->baud = baud;
  return FtOk;
}

FtStatus LibFtdi::SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                         std::uint8_t stopBits, std::uint8_t parity) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  // The call set's codes and libftdi's coincide: stop bits 0 = 1, 2 = 2; parity 0..4.
  const bool valid =
      (wordLength == 7 || wordLength == 8) && (stopBits == 0 || stopBits == 2) && parity <= 4;
  if (!valid) return FtOtherError;
  return port->usb->SetLineProperty(wordLength, stopBits, parity) < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdi::SetFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t /*xon*/,
                                 std::uint8_t /*xoff*/) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  // None, RTS/CTS and DTR/DSR carry the same codes in libftdi; XON/XOFF is not offered.
  if (flow != 0x0000 && flow != 0x0100 && flow != 0x0200) return FtOtherError;
  return port->usb->SetFlowControl(flow) < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdi::SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
  OpenPort* port = Find(handle);
  if (!port) return FtInvalidHandle;
  port->readMs = readMs;
  port->writeMs = writeMs;
  ApplyUsbTimeouts(*port, 0);
  return FtOk;
}

void LibFtdi::ApplyUsbTimeouts(OpenPort& port, std::uint32_t writeCount) {
  port.usb->SetUsbTimeouts(UsbReadTimeoutMs(port.readMs),
                           UsbWriteTimeoutMs(port.writeMs, writeCount, port.baud));
}

}  // namespace tq58

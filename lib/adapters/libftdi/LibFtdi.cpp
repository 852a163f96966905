// LibFtdi: the device list, opening an adapter and setting up its line; closing it.
// Reading, writing and the control lines are in LibFtdiIo.cpp.

#include "adapters/libftdi/LibFtdi.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <tuple>

#include "tq58/Port.h"
#include "adapters/libftdi/AdapterDiagnosis.h"
#include "adapters/libftdi/DeviceIdentity.h"
#include "adapters/libftdi/LibFtdiPort.h"
#include "adapters/libftdi/LibUsbBackend.h"
#include "adapters/libftdi/UsbTimeouts.h"

namespace tq58 {

LibFtdi::LibFtdi(Clock& clock) : LibFtdi(clock, MakeLibUsbBackend(), &std::cerr) {}

LibFtdi::LibFtdi(Clock& clock, std::unique_ptr<UsbBackend> backend, std::ostream* diagnostics,
                 const Catalogue& catalogue)
    : clock_(clock), backend_(std::move(backend)), diagnostics_(diagnostics), catalogue_(catalogue) {}

LibFtdi::~LibFtdi() = default;

std::optional<std::vector<LibFtdi::Listed>> LibFtdi::ScanBus() {
  std::vector<UsbDeviceInfo> devices;
  if (backend_->Enumerate(devices) < 0) return std::nullopt;
  // The bus reports in no fixed order; the port path gives one that holds between runs.
  std::sort(devices.begin(), devices.end(), [](const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
    return std::tie(a.bus, a.ports) < std::tie(b.bus, b.ports);
  });
  std::vector<Listed> listed;
  for (UsbDeviceInfo& usb : devices) {
    const std::uint32_t type = DeviceTypeFor(usb.bcdDevice);
    const std::uint32_t portId = PortIdFor(usb);
    listed.push_back({std::move(usb), type, portId});
  }
  return listed;
}

void LibFtdi::Scan() {
  openHints_.erase(std::this_thread::get_id());
  listed_ = ScanBus().value_or(std::vector<Listed>{});
}

std::string LibFtdi::LastOpenHint() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = openHints_.find(std::this_thread::get_id());
  return found == openHints_.end() ? std::string() : found->second;
}

std::vector<BusEvent> LibFtdi::PollBusEvents() {
  const std::lock_guard<std::mutex> lock(mutex_);
  const bool first = !known_;
  if (first && !watching_) watching_ = backend_->WatchBus();
  // Heard of a change (hot-plug), or the listing is due (without it).
  bool look = first || rescan_;
  if (watching_) {
    look = backend_->BusChanged() || look;
  } else {
    look = look || clock_.Now() - lastScanAt_ >= BusListIntervalMs;
  }
  if (!look) return {};
  lastScanAt_ = clock_.Now();
  const std::optional<std::vector<Listed>> scanned = ScanBus();
  rescan_ = !scanned;
  if (!scanned) return {};
  std::vector<std::uint32_t> current;
  std::map<std::uint32_t, std::uint8_t> addresses;
  for (const Listed& device : *scanned) {
    if (!TakenDeviceType(device.type)) continue;
    current.push_back(device.portId);
    addresses[device.portId] = device.usb.address;
  }
  std::vector<BusEvent> events;
  if (known_) {
    // Listed before and now, under another device number: it was out in between.
    const auto replugged = [&](std::uint32_t id) {
      const auto before = knownAddresses_.find(id);
      const auto now = addresses.find(id);
      return before != knownAddresses_.end() && now != addresses.end() &&
             before->second != now->second;
    };
    // As BusEventsBetween orders them: those gone first, then those new.
    std::vector<std::uint32_t> stayed;
    for (const std::uint32_t id : current)
      if (!replugged(id)) stayed.push_back(id);
    for (const std::uint32_t id : *known_)
      if (std::find(stayed.begin(), stayed.end(), id) == stayed.end())
        events.push_back({BusEvent::Kind::Left, id});
    for (const std::uint32_t id : current)
      if (replugged(id) || std::find(known_->begin(), known_->end(), id) == known_->end())
        events.push_back({BusEvent::Kind::Arrived, id});
  }
  known_ = std::move(current);
  knownAddresses_ = std::move(addresses);
  return events;
}

std::vector<std::uint32_t> LibFtdi::List(int max) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Scan();
  std::vector<std::uint32_t> portIds;
  for (const Listed& device : listed_) {
    if (static_cast<int>(portIds.size()) >= max) break;
    if (TakenDeviceType(device.type)) portIds.push_back(device.portId);
  }
  return portIds;
}

void LibFtdi::ReportOpenFailure(const std::string& hint) {
  openHints_[std::this_thread::get_id()] = hint;
  if (diagnostics_) *diagnostics_ << "tq58: " << hint << '\n';
}

std::unique_ptr<OpenPort> LibFtdi::Open(std::uint32_t portId, int baudRate) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Scan();
  const Listed* device = nullptr;
  int taken = 0;
  for (const Listed& listed : listed_) {
    if (taken >= OpenAdapterCapacity) break;
    if (!TakenDeviceType(listed.type)) continue;
    ++taken;
    if (listed.portId == portId) {
      device = &listed;
      break;
    }
  }
  if (!device) return nullptr;

  UsbOpenResult opened = backend_->Open(device->usb);
  if (!opened.port) {
    // Only a failure looks further (sysfs, the other programs' open files).
    ReportOpenFailure(
        OpenFailureFinding(*backend_, device->usb, opened, backend_->Use(device->usb))
            .Line(catalogue_));
    return nullptr;
  }
  if (const int latency = opened.port->SetLatencyTimer(LatencyMs); latency < 0) {
    ReportOpenFailure(LatencyRefusedFinding(device->usb, latency).Line(catalogue_));
    opened.port->Close();
    return nullptr;
  }
  auto port = std::make_unique<LibFtdiPort>(clock_, std::move(opened.port));
  port->SetUpLine(baudRate, AdapterReadTimeoutMs);
  return port;
}

LibFtdiPort::LibFtdiPort(Clock& clock, std::unique_ptr<UsbPort> usb)
    : clock_(clock), usb_(std::move(usb)) {
  ApplyUsbTimeouts(0);
}

LibFtdiPort::~LibFtdiPort() {
  DrainBeforeClose(*this, clock_);
  usb_->Close();
}

void LibFtdiPort::SetUpLine(int baudRate, std::uint32_t readTimeoutMs) {
  // A rate of 0 or below is refused and the line stays at libftdi's 9600.
  SetBaudRate(static_cast<std::uint32_t>(baudRate));
  usb_->SetLineProperty(8, 0, 0);  // 8 data bits, 1 stop bit, no parity
  usb_->SetFlowControl(0);         // none
  readMs_ = readTimeoutMs;
  writeMs_ = 0;
  ApplyUsbTimeouts(0);
}

bool LibFtdiPort::SetBaudRate(std::uint32_t baud) {
  if (baud == 0 || baud > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
    return false;
  // libftdi multiplies the rate by 4 whenever a bit mode is on, CBUS bit-bang included, which
  // would put the serial line at 9600 instead of 2400. The UART's divisor is the same in every
  // mode, so the rate is set as without a bit mode and libftdi's flag put back afterwards.
  const bool bitbang = usb_->BitbangEnabled();
  usb_->SetBitbangEnabled(false);
  const int result = usb_->SetBaudrate(static_cast<int>(baud));
  usb_->SetBitbangEnabled(bitbang);
  if (result < 0) return false;
  baud_ = baud;
  return true;
}

void LibFtdiPort::ApplyUsbTimeouts(std::uint32_t writeCount) {
  usb_->SetUsbTimeouts(UsbReadTimeoutMs(readMs_), UsbWriteTimeoutMs(writeMs_, writeCount, baud_));
}

}  // namespace tq58

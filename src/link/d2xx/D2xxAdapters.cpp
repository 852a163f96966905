// D2xxAdapters: the device list, opening an adapter, the bus events and the hints of a failed
// open. The open port's calls are in D2xxPort.cpp.

#include "link/d2xx/D2xxAdapters.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "link/PortId.h"
#include "link/d2xx/D2xxPort.h"

namespace tq58 {

namespace {

// The text of a fixed-size field the library fills, up to its terminating zero (or the field's
// end, should the zero be missing).
template <std::size_t N>
std::string FieldText(const std::array<char, N>& field) {
  const auto end = std::find(field.begin(), field.end(), '\0');
  return std::string(field.begin(), end);
}

// The devices in the library's order: FT_CreateDeviceInfoList, then FT_GetDeviceInfoDetail for
// one index after the other while fewer than `max` are kept. A device whose details fail is
// passed over, so are the other chips unless `allTypes`. Nothing when the list cannot be made.
std::optional<std::vector<D2xxDevice>> Enumerate(const d2xx::Api& api, int max, bool allTypes) {
  d2xx::Dword count = 0;
  if (api.createDeviceInfoList(&count) != d2xx::Ok) return std::nullopt;
  std::vector<D2xxDevice> devices;
  for (d2xx::Dword index = 0; index < count && static_cast<int>(devices.size()) < max; ++index) {
    D2xxDevice device;
    d2xx::Dword id = 0;
    d2xx::Handle handle = nullptr;
    std::array<char, d2xx::SerialNumberSize> serial{};
    std::array<char, d2xx::DescriptionSize> description{};
    if (api.getDeviceInfoDetail(index, &device.flags, &device.type, &id, &device.locationId,
                                serial.data(), description.data(), &handle) != d2xx::Ok)
      continue;
    if (!allTypes && !D2xxTakenType(device.type)) continue;
    device.index = static_cast<int>(index);
    device.serial = FieldText(serial);
    device.description = FieldText(description);
    device.portId = D2xxPortId(device.serial, device.locationId);
    devices.push_back(std::move(device));
  }
  return devices;
}

std::string Hex(d2xx::Dword value) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%X", static_cast<unsigned>(value));
  return text.data();
}

}  // namespace

std::optional<std::vector<D2xxDevice>> D2xxDevices(const d2xx::Api& api) {
  return Enumerate(api, INT_MAX, true);
}

std::uint32_t D2xxPortId(const std::string& serial, d2xx::Dword locationId) {
  // The serial number gives the same PortId as the USB backend on Linux for the same adapter.
  // Without one, a text of the location ID, which is not the Linux bus path: such an adapter
  // has another PortId there (as it has in another port).
  if (!serial.empty()) return PortIdFromText(serial);
  return PortIdFromText("location:" + Hex(locationId));
}

std::string D2xxChipName(d2xx::Dword type) {
  static constexpr std::array<const char*, 10> kNames{
      "FT232BM", "FT232AM", "FT100AX", "an unknown FTDI chip", "FT2232C/D",
      "FT232R",  "FT2232H", "FT4232H", "FT232H",               "FT-X"};
  if (type < kNames.size()) return kNames[type];
  return "FTDI chip type " + std::to_string(type);
}

std::string D2xxAdapterName(const D2xxDevice& device) {
  const std::string where =
      device.serial.empty() ? "location " + Hex(device.locationId) : "serial " + device.serial;
  return "adapter " + std::to_string(device.portId) + " (" + D2xxChipName(device.type) + ", " +
         where + ")";
}

std::string D2xxLibraryMissingHint(const D2xxLibrary& library) {
  return library.problem +
         ", so no adapter can be used -- fix: install FTDI's D2XX driver for Windows (the "
         "CDM driver package of FTDI, the adapter's maker, which brings ftd2xx.dll), then start "
         "the program again";
}

std::string D2xxOpenFailureHint(const D2xxDevice& device, d2xx::Status status) {
  const std::string adapter = D2xxAdapterName(device) + ": ";
  const std::string code = " (D2XX status " + std::to_string(status) + ")";
  if (device.flags & d2xx::FlagOpened)
    return adapter + "it is open in another program" + code +
           " -- fix: close the program that has it (a terminal program, another TQ58-Manager "
           "or tq58ctl), then try again";
  if (status == d2xx::DeviceNotFound)
    return adapter + "it went away before it could be opened" + code +
           " -- fix: plug it in again and run tq58ctl doctor";
  if (status == d2xx::DeviceNotOpened)
    return adapter + "it does not open, another program may have it" + code +
           " -- fix: close the program that has it, or plug the adapter in again, then run "
           "tq58ctl doctor";
  return adapter + "it does not open" + code +
         " -- fix: plug it in again and run tq58ctl doctor; if that does not help, install "
         "FTDI's D2XX driver again";
}

D2xxAdapters::D2xxAdapters(Clock& clock, D2xxLibrary library, std::ostream* diagnostics)
    : clock_(clock), library_(std::move(library)), diagnostics_(diagnostics) {}

D2xxAdapters::~D2xxAdapters() = default;

std::optional<std::vector<D2xxDevice>> D2xxAdapters::ListTaken(int max) {
  if (!library_.api) return std::nullopt;
  return Enumerate(*library_.api, max, false);
}

std::vector<std::uint32_t> D2xxAdapters::List(int max) {
  const std::lock_guard<std::mutex> lock(mutex_);
  openHints_.erase(std::this_thread::get_id());
  std::vector<std::uint32_t> portIds;
  // A list that cannot be made counts as none attached.
  for (const D2xxDevice& device : ListTaken(max).value_or(std::vector<D2xxDevice>{}))
    portIds.push_back(device.portId);
  return portIds;
}

void D2xxAdapters::ReportOpenFailure(const std::string& hint) {
  openHints_[std::this_thread::get_id()] = hint;
  if (diagnostics_) *diagnostics_ << "tq58: " << hint << '\n';
}

std::unique_ptr<OpenPort> D2xxAdapters::Open(std::uint32_t portId, int baudRate) {
  const std::lock_guard<std::mutex> lock(mutex_);
  openHints_.erase(std::this_thread::get_id());
  if (!library_.api) {
    ReportOpenFailure(D2xxLibraryMissingHint(library_));
    return nullptr;
  }
  const std::vector<D2xxDevice> listed =
      ListTaken(OpenAdapterCapacity).value_or(std::vector<D2xxDevice>{});
  const auto device = std::find_if(listed.begin(), listed.end(),
                                   [portId](const D2xxDevice& d) { return d.portId == portId; });
  if (device == listed.end()) return nullptr;  // not attached: the caller says so

  d2xx::Handle handle = nullptr;
  const d2xx::Status status = library_.api->open(device->index, &handle);
  if (status != d2xx::Ok || handle == nullptr) {
    ReportOpenFailure(D2xxOpenFailureHint(*device, status));
    return nullptr;
  }
  auto port = std::make_unique<D2xxPort>(clock_, *library_.api, handle);
  port->SetUpLine(baudRate, AdapterReadTimeoutMs);
  return port;
}

std::string D2xxAdapters::LastOpenHint() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = openHints_.find(std::this_thread::get_id());
  return found == openHints_.end() ? std::string() : found->second;
}

std::vector<BusEvent> D2xxAdapters::PollBusEvents() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!library_.api) return {};
  const Millis now = clock_.Now();
  if (known_ && !relist_ && now - lastListAt_ < BusListIntervalMs) return {};
  lastListAt_ = now;
  const std::optional<std::vector<D2xxDevice>> listed = ListTaken(INT_MAX);
  relist_ = !listed;
  if (!listed) return {};
  std::vector<std::uint32_t> current;
  for (const D2xxDevice& device : *listed) current.push_back(device.portId);
  std::vector<BusEvent> events;
  if (known_) events = BusEventsBetween(*known_, current);
  known_ = std::move(current);
  return events;
}

}  // namespace tq58

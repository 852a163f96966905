// D2xxAdapters: the device list, opening an adapter, the bus events and the hints of a failed
// open. The open port's calls are in D2xxPort.cpp.

#include "adapters/d2xx/D2xxAdapters.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "tq58/PortId.h"
#include "adapters/d2xx/D2xxPort.h"
#include "tq58/Format.h"

namespace tq58 {

namespace {

// The text of a fixed-size field the library fills, up to its terminating zero (or the field's
// end, should the zero be missing).
template <std::size_t N>
std::string FieldText(const std::array<char, N>& field) {
  // Searching for the zero first keeps the unused rest of the field out of the text.
  const auto end = std::find(field.begin(), field.end(), '\0');
  return std::string(field.begin(), end);
}

// The devices in the library's order: FT_CreateDeviceInfoList, then FT_GetDeviceInfoDetail for
// one index after the other while fewer than `max` are kept. A device whose details fail is
// passed over, so are the other chips unless `allTypes`. Nothing when the list cannot be made.
std::optional<std::vector<D2xxDevice>> Enumerate(const d2xx::Api& api, int max, bool allTypes) {
  // `max` limits the devices kept, not the indexes asked for. With max 1 and a list of an FT2232H
  // followed by an FT232R, index 0 is passed over, index 1 is kept, and the loop ends with one
  // device.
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
    // The position in the library's list, gaps included: in that example the only device returned
    // sits at position 0 of the vector but carries index 1, and open needs the 1.
    device.index = static_cast<int>(index);
    device.serial = FieldText(serial);
    device.description = FieldText(description);
    device.portId = D2xxPortId(device.serial, device.locationId);
    devices.push_back(std::move(device));
  }
  return devices;
}

// The longest result, "0xFFFFFFFF", takes 10 characters and the terminating zero, so 16 are
// enough.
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
  // A location of 0x21 is turned into the text "location:0x21" before PortIdFromText. Changing the
  // prefix or the number format would change the PortId of every adapter without a serial number.
  return PortIdFromText("location:" + Hex(locationId));
}

std::string D2xxChipName(d2xx::Dword type, const Catalogue& catalogue) {
  // Indexed by the library's type code, so the order is fixed: TypeFt232R (5) must meet "FT232R"
  // and TypeFtX (9) "FT-X". Code 3 has no name here and gets the text for an unknown chip; codes
  // from 10 on are past the table and are shown as a number.
  static constexpr std::array<const char*, 10> kNames{
      "FT232BM", "FT232AM", "FT100AX", nullptr, "FT2232C/D",
      "FT232R",  "FT2232H", "FT4232H", "FT232H", "FT-X"};
  if (type < kNames.size() && kNames[type]) return kNames[type];
  if (type < kNames.size()) return catalogue.Lookup("ein unbekannter FTDI-Chip");
  return Format(catalogue.Lookup("FTDI-Chiptyp %lu"), {static_cast<long long>(type)});
}

std::string D2xxAdapterName(const D2xxDevice& device, const Catalogue& catalogue) {
  const std::string where =
      device.serial.empty() ? Format(catalogue.Lookup("Ort %s"), {Hex(device.locationId)})
                            : Format(catalogue.Lookup("Seriennummer %s"), {device.serial});
  return Format(catalogue.Lookup("Adapter %lu (%s, %s)"),
                {static_cast<long long>(device.portId), D2xxChipName(device.type, catalogue),
                 where});
}

std::string D2xxLibraryProblem(const D2xxLibrary& library, const Catalogue& catalogue) {
  // The identifier is looked up before the arguments go in, because the catalogue knows the format
  // and not the finished sentence.
  const std::string text = catalogue.Lookup(library.problem);
  return library.problemArgs.empty() ? text : Format(text, library.problemArgs);
}

std::string D2xxLibraryMissingHint(const D2xxLibrary& library, const Catalogue& catalogue) {
  return Format(catalogue.Lookup("%s, daher kann kein Adapter benutzt werden -- Abhilfe: FTDIs "
                                 "D2XX-Treiber für Windows installieren (das CDM-Treiberpaket "
                                 "von FTDI, dem Hersteller des Adapters, das ftd2xx.dll "
                                 "mitbringt), dann das Programm neu starten"),
                {D2xxLibraryProblem(library, catalogue)});
}

std::string D2xxOpenFailureHint(const D2xxDevice& device, d2xx::Status status,
                                const Catalogue& catalogue) {
  // All four texts below share these arguments: the first %s takes the adapter's name, the second
  // the status in brackets with its leading space. A new text or a translation has to use both in
  // that order.
  const std::vector<FormatArg> args{
      D2xxAdapterName(device, catalogue),
      Format(catalogue.Lookup(" (D2XX-Status %lu)"), {static_cast<long long>(status)})};
  // The flag comes from the listing made before the open, and it is tested before the status
  // because it names the cause more precisely: an adapter marked as open gets this text whatever
  // status the open returned.
  if (device.flags & d2xx::FlagOpened)
    return Format(catalogue.Lookup("%s: er ist in einem anderen Programm geöffnet%s -- Abhilfe: "
                                   "das Programm schließen, das ihn hat (ein Terminalprogramm, "
                                   "ein anderer TQ58-Manager oder tq58ctl), dann noch einmal "
                                   "versuchen"),
                  args);
  if (status == d2xx::DeviceNotFound)
    return Format(catalogue.Lookup("%s: er verschwand, bevor er geöffnet werden konnte%s -- "
                                   "Abhilfe: ihn wieder einstecken und tq58ctl doctor aufrufen"),
                  args);
  if (status == d2xx::DeviceNotOpened)
    return Format(catalogue.Lookup("%s: er öffnet nicht, vielleicht hat ihn ein anderes "
                                   "Programm%s -- Abhilfe: das Programm schließen, das ihn hat, "
                                   "oder den Adapter wieder einstecken, dann tq58ctl doctor "
                                   "aufrufen"),
                  args);
  return Format(catalogue.Lookup("%s: er öffnet nicht%s -- Abhilfe: ihn wieder einstecken und "
                                 "tq58ctl doctor aufrufen; hilft das nicht, FTDIs D2XX-Treiber "
                                 "neu installieren"),
                args);
}

D2xxAdapters::D2xxAdapters(Clock& clock, D2xxLibrary library, std::ostream* diagnostics,
                           const Catalogue& catalogue)
    : clock_(clock), library_(std::move(library)), diagnostics_(diagnostics), catalogue_(catalogue) {}

D2xxAdapters::~D2xxAdapters() = default;

// Tells a list that could not be made (nothing) from a list without adapters (an empty vector).
// PollBusEvents depends on the difference: taking a failure for an empty list would report every
// known adapter as gone.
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

// The caller must hold mutex_: openHints_ is changed here without locking, and a second lock of
// this non-recursive mutex by the same thread would be an error.
void D2xxAdapters::ReportOpenFailure(const std::string& hint) {
  openHints_[std::this_thread::get_id()] = hint;
  if (diagnostics_) *diagnostics_ << "tq58: " << hint << '\n';
}

std::unique_ptr<OpenPort> D2xxAdapters::Open(std::uint32_t portId, int baudRate) {
  const std::lock_guard<std::mutex> lock(mutex_);
  openHints_.erase(std::this_thread::get_id());
  if (!library_.api) {
    ReportOpenFailure(D2xxLibraryMissingHint(library_, catalogue_));
    return nullptr;
  }
  // Listed afresh under the lock that also covers the open, so that no other List, Open or
  // PollBusEvents on this object can rebuild the library's list while the index found here is
  // still in use.
  const std::vector<D2xxDevice> listed =
      ListTaken(OpenAdapterCapacity).value_or(std::vector<D2xxDevice>{});
  const auto device = std::find_if(listed.begin(), listed.end(),
                                   [portId](const D2xxDevice& d) { return d.portId == portId; });
  if (device == listed.end()) return nullptr;  // not attached: the caller says so

  d2xx::Handle handle = nullptr;
  const d2xx::Status status = library_.api->open(device->index, &handle);
  // A null handle counts as a failure even when the status is Ok, since there would be nothing to
  // make calls on; the hint then shows status 0.
  if (status != d2xx::Ok || handle == nullptr) {
    ReportOpenFailure(D2xxOpenFailureHint(*device, status, catalogue_));
    return nullptr;
  }
  auto port = std::make_unique<D2xxPort>(clock_, *library_.api, handle);
  port->SetUpLine(baudRate, AdapterReadTimeoutMs);
  return port;
}

std::string D2xxAdapters::LastOpenHint() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Found by the calling thread's id, so a failed open on one thread never shows up as the hint of
  // another. The text is copied while the lock is held.
  const auto found = openHints_.find(std::this_thread::get_id());
  return found == openHints_.end() ? std::string() : found->second;
}

std::vector<BusEvent> D2xxAdapters::PollBusEvents() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!library_.api) return {};
  const Millis now = clock_.Now();
  // The interval is skipped on the first call, when nothing is known yet, and after a failed list,
  // which is tried again at once.
  if (known_ && !relist_ && now - lastListAt_ < BusListIntervalMs) return {};
  lastListAt_ = now;
  // No limit here: with one, an adapter pushed past it by a new arrival would look as if it had
  // been unplugged.
  const std::optional<std::vector<D2xxDevice>> listed = ListTaken(INT_MAX);
  // Set before the early return, which leaves known_ as it was. The next list that succeeds is
  // therefore compared with the last good one, and a change that happened during the failure is
  // still reported.
  relist_ = !listed;
  if (!listed) return {};
  std::vector<std::uint32_t> current;
  for (const D2xxDevice& device : *listed) current.push_back(device.portId);
  std::vector<BusEvent> events;
  // Must run before known_ is replaced below. With 7 and 8 known and 8 and 9 current, the
  // comparison is between those two lists; on the first call there is nothing to compare, so no
  // events come out.
  if (known_) events = BusEventsBetween(*known_, current);
  known_ = std::move(current);
  return events;
}

}  // namespace tq58

#include "link/d2xx/D2xxDiagnosis.h"

#include <algorithm>

namespace tq58 {

namespace {

bool Has(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

bool D2xxDiagnosis::Listed(std::uint32_t portId) const { return Has(listed, portId); }

bool D2xxDiagnosis::Ready(std::uint32_t portId) const { return Has(ready, portId); }

D2xxDiagnosis DiagnoseD2xx(const D2xxLibrary& library) {
  D2xxDiagnosis diagnosis;
  if (!library.api) {
    diagnosis.lines.push_back(D2xxLibraryMissingHint(library));
    return diagnosis;
  }
  const d2xx::Api& api = *library.api;
  // Every line is a finding with its fix or a ready adapter; the library is named where it
  // matters: in the ready lines and when it finds nothing.
  const std::string through = "the D2XX library " + library.location;
  const std::optional<std::vector<D2xxDevice>> devices = D2xxDevices(api);
  if (!devices) {
    diagnosis.lines.push_back(
        through + " cannot list the adapters -- fix: plug the adapter in again; if that does "
        "not help, install FTDI's D2XX driver again");
    return diagnosis;
  }
  if (std::none_of(devices->begin(), devices->end(),
                   [](const D2xxDevice& d) { return D2xxTakenType(d.type); }))
    diagnosis.lines.push_back(
        std::string(devices->empty() ? "no FTDI adapter is attached"
                                     : "no FT232R or FT-X adapter is attached") +
        " (" + through + " lists " + (devices->empty() ? "none" : "other chips only") +
        ") -- fix: plug the adapter in and check that the Device Manager lists it as a USB "
        "Serial Converter");
  std::vector<std::string> ready;
  for (const D2xxDevice& device : *devices) {
    if (!D2xxTakenType(device.type)) {
      diagnosis.lines.push_back(
          "FTDI device " + D2xxChipName(device.type) +
          (device.serial.empty() ? std::string() : " (serial " + device.serial + ")") +
          ": TQ58-Manager does not use this chip, only the FT232R and the FT-X series -- fix: "
          "connect the TQ58 through an FT232R or FT-X adapter");
      continue;
    }
    diagnosis.listed.push_back(device.portId);
    d2xx::Handle handle = nullptr;
    const d2xx::Status status = api.open(device.index, &handle);
    if (status != d2xx::Ok || handle == nullptr) {
      diagnosis.lines.push_back(D2xxOpenFailureHint(device, status));
      continue;
    }
    api.close(handle);
    diagnosis.ready.push_back(device.portId);
    ready.push_back("ready: " + D2xxAdapterName(device) + ": it opens through " + through);
  }
  diagnosis.lines.insert(diagnosis.lines.end(), ready.begin(), ready.end());
  return diagnosis;
}

}  // namespace tq58

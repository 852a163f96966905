/*
 * Checks the D2XX library and then each adapter it lists, and collects the results as lines of
 * text and as two lists of PortIds. A missing library or a failed listing ends the check with a
 * single line. Otherwise every device goes through the same steps: a chip that is not taken gets a
 * finding, a taken one is entered as listed and then opened as a trial, which makes it either
 * ready or the subject of a finding. The wording of names and failures comes from the functions
 * the adapters themselves use, so both explain a failed open alike.
 */
#include "adapters/d2xx/D2xxDiagnosis.h"

#include <algorithm>

#include "tq58/Format.h"

namespace tq58 {

namespace {

bool Has(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

bool D2xxDiagnosis::Listed(std::uint32_t portId) const { return Has(listed, portId); }

bool D2xxDiagnosis::Ready(std::uint32_t portId) const { return Has(ready, portId); }

D2xxDiagnosis DiagnoseD2xx(const D2xxLibrary& library, const Catalogue& t) {
  D2xxDiagnosis diagnosis;
  if (!library.api) {
    diagnosis.lines.push_back(D2xxLibraryMissingHint(library, t));
    return diagnosis;
  }
  const d2xx::Api& api = *library.api;
  // Every line is a finding with its fix or a ready adapter; the library is named where it
  // matters: in the ready lines and when it finds nothing.
  const std::string through = Format(t.Lookup("die D2XX-Bibliothek %s"), {library.location});
  // The unfiltered list, so that an adapter with another chip can be named instead of seeming
  // absent.
  const std::optional<std::vector<D2xxDevice>> devices = D2xxDevices(api);
  if (!devices) {
    diagnosis.lines.push_back(
        Format(t.Lookup("%s kann die Adapter nicht auflisten -- Abhilfe: den Adapter wieder "
                        "einstecken; hilft das nicht, FTDIs D2XX-Treiber neu installieren"),
               {through}));
    return diagnosis;
  }
  // Also true for an empty list, hence the choice of text inside. There is no return: with only an
  // FT2232H attached, this line is followed by that device's own finding from the loop.
  if (std::none_of(devices->begin(), devices->end(),
                   [](const D2xxDevice& d) { return D2xxTakenType(d.type); }))
    diagnosis.lines.push_back(Format(
        devices->empty()
            ? t.Lookup("kein FTDI-Adapter angeschlossen (%s listet keinen) -- Abhilfe: den "
                       "Adapter einstecken und prüfen, ob der Geräte-Manager ihn als USB Serial "
                       "Converter listet")
            : t.Lookup("kein FT232R- oder FT-X-Adapter angeschlossen (%s listet nur andere "
                       "Chips) -- Abhilfe: den Adapter einstecken und prüfen, ob der "
                       "Geräte-Manager ihn als USB Serial Converter listet"),
        {through}));
  // Kept apart until the loop is done, so that the findings come first even when a ready adapter
  // is listed before a faulty one.
  std::vector<std::string> ready;
  for (const D2xxDevice& device : *devices) {
    if (!D2xxTakenType(device.type)) {
      diagnosis.lines.push_back(Format(
          t.Lookup("FTDI-Gerät %s%s: TQ58-Manager verwendet diesen Chip nicht, nur den FT232R "
                   "und die FT-X-Reihe -- Abhilfe: den TQ58 über einen FT232R- oder "
                   "FT-X-Adapter anschließen"),
          {D2xxChipName(device.type, t),
           device.serial.empty() ? std::string()
                                 : Format(t.Lookup(" (Seriennummer %s)"), {device.serial})}));
      continue;
    }
    // Entered before the trial open: an adapter held by another program is listed but not ready,
    // which tells it from one that is not attached.
    diagnosis.listed.push_back(device.portId);
    d2xx::Handle handle = nullptr;
    const d2xx::Status status = api.open(device.index, &handle);
    if (status != d2xx::Ok || handle == nullptr) {
      diagnosis.lines.push_back(D2xxOpenFailureHint(device, status, t));
      continue;
    }
    // Closed at once, as the open alone is the test; a handle kept here would block the next open
    // of the adapter.
    api.close(handle);
    diagnosis.ready.push_back(device.portId);
    ready.push_back(
        Format(t.Lookup("bereit: %s: er öffnet über %s"), {D2xxAdapterName(device, t), through}));
  }
  diagnosis.lines.insert(diagnosis.lines.end(), ready.begin(), ready.end());
  return diagnosis;
}

}  // namespace tq58

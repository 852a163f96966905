// doctor with real adapters: what libusb and libftdi1 find on the USB bus.

#include <algorithm>
#include <string>
#include <vector>

#include "tq58ctl/Doctor.h"
#include "tq58/Format.h"
#include "adapters/libftdi/AdapterDiagnosis.h"
#include "adapters/libftdi/LibUsbBackend.h"

namespace tq58 {

int DiagnoseRealAdapters(CtlContext& c) {
  const AdapterDiagnosis diagnosis = DiagnoseAdapters(*MakeLibUsbBackend(), c.catalogue);
  std::vector<std::string> lines = diagnosis.Lines(c.catalogue);
  // Without --port, one ready adapter of any port ID gives ExitOk.
  if (!c.options.port) return DoctorReport(c, lines, !diagnosis.ready.empty());

  const std::uint32_t portId = *c.options.port;
  // A port that a finding names is on record in the diagnosis even though it is not ready, so the
  // advice to plug it in is added only when neither place knows it.
  const bool seen = diagnosis.Ready(portId) ||
                    std::any_of(diagnosis.findings.begin(), diagnosis.findings.end(),
                                [portId](const AdapterFinding& f) { return f.portId == portId; });
  if (!seen)
    lines.push_back(Format(c.catalogue.Lookup("kein Adapter mit Port-ID %lu am USB-Bus -- Abhilfe: "
                                              "ihn einstecken; tq58ctl ports listet die Port-IDs"),
                           {static_cast<long long>(portId)}));
  // The report keeps the lines of the other adapters, but only the named port decides the status.
  return DoctorReport(c, lines, diagnosis.Ready(portId));
}

}  // namespace tq58

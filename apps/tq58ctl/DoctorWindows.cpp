// doctor with real adapters on Windows: what the D2XX driver library finds.

#include <string>
#include <vector>

#include "tq58ctl/Doctor.h"
#include "tq58/Format.h"
#include "adapters/d2xx/D2xxDiagnosis.h"
#include "adapters/d2xx/D2xxLoader.h"

namespace tq58 {

int DiagnoseRealAdapters(CtlContext& c) {
  const D2xxDiagnosis diagnosis = DiagnoseD2xx(ProgramD2xxLibrary(), c.catalogue);
  // A copy, since diagnosis is const and a line may be added below.
  std::vector<std::string> lines = diagnosis.lines;
  if (!c.options.port) return DoctorReport(c, lines, !diagnosis.ready.empty());

  const std::uint32_t portId = *c.options.port;
  // A port that is listed but not ready gets no extra line here and still ends in ExitFailed,
  // because the status with --port comes from Ready alone.
  if (!diagnosis.Listed(portId))
    lines.push_back(Format(c.catalogue.Lookup("kein Adapter mit Port-ID %lu am USB-Bus -- Abhilfe: "
                                              "ihn einstecken; tq58ctl ports listet die Port-IDs"),
                           {static_cast<long long>(portId)}));
  return DoctorReport(c, lines, diagnosis.Ready(portId));
}

}  // namespace tq58

// doctor with real adapters on Windows: there is no backend for them yet.

#include "cli/Doctor.h"
#include "session/Platform.h"

namespace tq58 {

int DiagnoseRealAdapters(CtlContext& c) {
  return DoctorReport(c, {RealAdaptersUnsupported().value_or("no adapter backend")}, false);
}

}  // namespace tq58

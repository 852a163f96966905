// doctor with real adapters on Windows: there is no backend for them yet.

#include "cli/Doctor.h"
#include "session/Platform.h"

namespace tq58 {

int DiagnoseRealAdapters(CtlContext& c) {
  std::vector<std::string> lines{*RealAdaptersUnsupported()};
  if (c.options.port)
    lines.push_back("no adapter with port ID " + std::to_string(*c.options.port) +
                    " on the USB bus -- fix: use --simulate; real adapters come later on Windows");
  return DoctorReport(c, lines, false);
}

}  // namespace tq58

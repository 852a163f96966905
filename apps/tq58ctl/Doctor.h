#pragma once
// doctor's parts: the report, and the diagnosis of real adapters, which the platform provides
// (DoctorUsb.cpp through libusb; DoctorWindows.cpp through the D2XX library).

#include <string>
#include <vector>

#include "tq58ctl/Commands.h"

namespace tq58 {

// The lines (or the JSON report) and the exit status: ExitOk when ready.
int DoctorReport(CtlContext& c, const std::vector<std::string>& lines, bool ready);

// doctor without --simulate.
int DiagnoseRealAdapters(CtlContext& c);

}  // namespace tq58

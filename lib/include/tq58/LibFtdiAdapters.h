#pragma once
// Real adapters through libftdi1: the FT232R and FT-X chips on the USB bus, each by the port ID
// derived from its serial number. Why an adapter does not open is explained on std::cerr, in
// English, with its fix. Read time-outs and the pauses of a closing port run on `clock`.

#include <memory>

#include "tq58/Clock.h"
#include "tq58/Port.h"

namespace tq58 {

std::unique_ptr<AdapterPorts> MakeLibFtdiAdapters(Clock& clock);

}  // namespace tq58
